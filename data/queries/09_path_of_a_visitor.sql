-- Name: Path of a Visitor
-- Author: Quillorbit
-- Description: Every hit of one visitor (host name or address) in time order: the way the
--   visitor took through the site.

SELECT LOG_DATE, LOG_TIME, FILE_NAME, RESULT_CODE, BYTES_TRANSFERRED, REFERRER, PLATFORM
FROM LOG
WHERE
^
{GETUSERNAME}
ORDER BY LOG_DATE, LOG_TIME
