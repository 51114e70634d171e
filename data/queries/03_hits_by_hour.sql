-- Name: Hits by Hour of Day
-- Author: Quillorbit
-- Description: How the hits of a date range spread over the 24 hours of the day.

SELECT substr(LOG_TIME, 1, 2) AS Hour, COUNT(*) AS Hits, SUM(BYTES_TRANSFERRED) AS Bandwidth
FROM LOG
WHERE
^
{GETDATERANGE}
GROUP BY Hour
ORDER BY Hour
