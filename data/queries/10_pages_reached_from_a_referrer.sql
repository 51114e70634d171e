-- Name: Pages Reached from a Referrer
-- Author: Quillorbit
-- Description: The pages that visitors opened from one referring address, with the days
--   they came.

SELECT FILE_NAME, COUNT(*) AS Hits, COUNT(DISTINCT USER_NAME) AS Visitors,
       MIN(LOG_DATE) AS First_Day, MAX(LOG_DATE) AS Last_Day
FROM LOG
WHERE
^
{GETREFERRERNAME}
GROUP BY FILE_NAME
ORDER BY Hits DESC
