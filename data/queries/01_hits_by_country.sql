-- Name: Hits by Country
-- Author: Quillorbit
-- Description: Hits, visitors and bandwidth per country or domain in a date range,
--   busiest first.

SELECT COUNTRY_NAME, COUNT(*) AS Hits, COUNT(DISTINCT USER_NAME) AS Visitors,
       SUM(BYTES_TRANSFERRED) AS Bandwidth
FROM LOG
WHERE
^
{GETDATERANGE}
GROUP BY COUNTRY_NAME
ORDER BY Hits DESC
