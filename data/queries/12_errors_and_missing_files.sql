-- Name: Errors and Missing Files
-- Author: Quillorbit
-- Description: Requests that failed (result code 400 and above) in a date range, by file
--   and code, with the referring page that holds the broken link.

SELECT FILE_NAME, RESULT_CODE, COUNT(*) AS Hits, MAX(REFERRER) AS A_Referrer
FROM LOG
WHERE
^
{GETDATERANGE}
AND RESULT_CODE >= '400'
GROUP BY FILE_NAME, RESULT_CODE
ORDER BY Hits DESC
