// Dates on screen: the program's one short date format (base/short_date.h), taken from the
// locale's short date format unless the settings force one, and the site's first and last hit
// dates that date pickers start at.
#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <utility>

#include "base/date_time.h"

class QDateEdit;

namespace quill::store {
class Database;
struct Settings;
}  // namespace quill::store

namespace quill::app {

// Sets the program's short date format from `settings.dateFormat`, else from the locale.
void ApplyShortDateFormat(const store::Settings& settings);
// The format as a QDateEdit display format.
QString ShortDateDisplayFormat();
QString ShowDate(const Date& date);
QString ShowDate(const QDate& date);

QDate ToQDate(const Date& date);
Date FromQDate(const QDate& date);

// "Hits from <first> to <last>", or "No hits" without a range.
QString DateRangeText(const std::optional<std::pair<Date, Date>>& range);

// Gives a picker the short date format, a calendar pop-up, and `date`.
void SetUpDatePicker(QDateEdit* picker, const QDate& date);

}  // namespace quill::app
