-- Name: Top Pages
-- Author: Quillorbit
-- Description: The 50 most requested pages of a date range with their readable names
--   (from Document / File Names) and the number of visitors who saw them.

SELECT FILE_NAME, docnames.DOC_ALIAS AS Document, COUNT(*) AS Hits,
       COUNT(DISTINCT USER_NAME) AS Visitors
FROM LOG LEFT JOIN docnames ON docnames.DOC_REALNAME = LOG.FILE_NAME
WHERE
^
{GETDATERANGE}
AND FILE_TYPE IN ('', '.htm', '.html', '.shtml', '.asp', '.php')
GROUP BY FILE_NAME
ORDER BY Hits DESC
LIMIT 50
