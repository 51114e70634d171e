-- Name: Monthly Summary
-- Author: Quillorbit
-- Description: Hits, visitors and bandwidth per month over all the data.

SELECT strftime('%Y-%m', LOG_DATE) AS Month, COUNT(*) AS Hits,
       COUNT(DISTINCT USER_NAME) AS Visitors, SUM(BYTES_TRANSFERRED) AS Bandwidth
FROM LOG
GROUP BY Month
ORDER BY Month
