-- Name: Top Referring Sites
-- Author: Quillorbit
-- Description: The web sites (host part of the referring address) that sent visitors in a
--   date range. Your own site shows too: its pages refer to each other.

SELECT CASE WHEN instr(Rest, '/') > 0 THEN substr(Rest, 1, instr(Rest, '/') - 1)
            ELSE Rest END AS Referring_Site,
       COUNT(*) AS Hits, COUNT(DISTINCT USER_NAME) AS Visitors
FROM (SELECT USER_NAME, substr(REFERRER, instr(REFERRER, '://') + 3) AS Rest
      FROM LOG
      WHERE
^
{GETDATERANGE}
      AND REFERRER LIKE '%://%')
GROUP BY Referring_Site
ORDER BY Hits DESC
