-- Name: Who Fetched a File
-- Author: Quillorbit
-- Description: Every request of one document or file in a date range: who, when, with what
--   result and from which referring page.

SELECT LOG_DATE, LOG_TIME, USER_NAME, COUNTRY_NAME, RESULT_CODE, BYTES_TRANSFERRED, REFERRER
FROM LOG
WHERE
^
{GETFILENAME}
{GETDATERANGE}
ORDER BY LOG_DATE, LOG_TIME
