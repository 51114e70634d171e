-- Name: File Types
-- Author: Quillorbit
-- Description: Hits and bandwidth per file type in a date range (an empty type is a
--   directory request such as /).

SELECT FILE_TYPE, COUNT(*) AS Hits, SUM(BYTES_TRANSFERRED) AS Bandwidth
FROM LOG
WHERE
^
{GETDATERANGE}
GROUP BY FILE_TYPE
ORDER BY Hits DESC
