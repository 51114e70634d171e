-- Name: Today's Hits
-- Author: Quillorbit
-- Description: Every hit of today, latest first.

SELECT LOG_TIME, USER_NAME, COUNTRY_NAME, FILE_NAME, RESULT_CODE, BYTES_TRANSFERRED, REFERRER
FROM LOG
WHERE
^
{TODAY}
ORDER BY LOG_TIME DESC
