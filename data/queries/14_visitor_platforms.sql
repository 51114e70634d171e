-- Name: Visitor Platforms
-- Author: Quillorbit
-- Description: Visitors and hits per operating system in a date range.

SELECT PLATFORM, COUNT(DISTINCT USER_NAME) AS Visitors, COUNT(*) AS Hits
FROM LOG
WHERE
^
{GETDATERANGE}
GROUP BY PLATFORM
ORDER BY Visitors DESC
