-- Name: Largest Downloads
-- Author: Quillorbit
-- Description: The 50 files that used the most bandwidth in a date range.

SELECT FILE_NAME, FILE_TYPE, COUNT(*) AS Hits, SUM(BYTES_TRANSFERRED) AS Bandwidth
FROM LOG
WHERE
^
{GETDATERANGE}
GROUP BY FILE_NAME
ORDER BY Bandwidth DESC
LIMIT 50
