-- Name: Visitors of a Day
-- Author: Quillorbit
-- Description: Each visitor of the chosen day with the number of hits, the first and last
--   time seen and the bandwidth used.

SELECT USER_NAME, COUNTRY_NAME, COUNT(*) AS Hits, MIN(LOG_TIME) AS First_Seen,
       MAX(LOG_TIME) AS Last_Seen, SUM(BYTES_TRANSFERRED) AS Bandwidth
FROM LOG
WHERE
^
{GETDATE}
GROUP BY USER_NAME
ORDER BY Hits DESC
