-- Name: Daily Traffic
-- Author: Quillorbit
-- Description: One row per day of a date range: hits, user sessions (distinct visitors of
--   the day), pages and bandwidth.

SELECT LOG_DATE, COUNT(*) AS Hits, COUNT(DISTINCT USER_NAME) AS Sessions,
       SUM(FILE_TYPE IN ('', '.htm', '.html', '.shtml', '.asp', '.php')) AS Pages,
       SUM(BYTES_TRANSFERRED) AS Bandwidth
FROM LOG
WHERE
^
{GETDATERANGE}
GROUP BY LOG_DATE
ORDER BY LOG_DATE
