-- Name: Unresolved Addresses
-- Author: Quillorbit
-- Description: Visitors still known only by their IP address, most active first. Resolve
--   IP Addresses looks them up.

SELECT USER_NAME, COUNT(*) AS Hits, MIN(LOG_DATE) AS First_Day, MAX(LOG_DATE) AS Last_Day
FROM LOG
WHERE IS_IPADDRESS = 1
GROUP BY USER_NAME
ORDER BY Hits DESC
