-- Name: Pages Seen from a Country
-- Author: Quillorbit
-- Description: What visitors of one country or domain asked for in a date range.

SELECT FILE_NAME, COUNT(*) AS Hits, COUNT(DISTINCT USER_NAME) AS Visitors,
       SUM(BYTES_TRANSFERRED) AS Bandwidth
FROM LOG
WHERE
^
{GETCOUNTRYNAME}
{GETDATERANGE}
GROUP BY FILE_NAME
ORDER BY Hits DESC
