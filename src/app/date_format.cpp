/*
 * Picks the program's one short date pattern, either from the settings or from the locale, and
 * shows dates through it. It also converts between the program's Date and QDate. The picker
 * display format and the date-range text come from that same pattern, so labels and pickers show
 * dates alike. ApplyShortDateFormat should run before the other functions, which read the pattern
 * it sets.
 */
#include "app/date_format.h"

#include <QDateEdit>
#include <QLocale>

#include "base/short_date.h"
#include "store/settings.h"

namespace quill::app {

// A non-empty pattern in the settings wins, and the locale is then never consulted.
void ApplyShortDateFormat(const store::Settings& settings) {
    if (!settings.dateFormat.empty()) {
        SetShortDatePattern(settings.dateFormat);
        return;
    }
    const QLocale locale;
    // The C locale is no one's choice: it keeps the program's default.
    if (locale.language() == QLocale::C) {
        SetShortDatePattern(std::string(kDefaultShortDatePattern));
        return;
    }
    SetShortDatePattern(locale.dateFormat(QLocale::ShortFormat).toStdString());
}

QString ShortDateDisplayFormat() {
    // The pattern's letters are Qt's; numbers stand in for month names, as in the reports.
    QString pattern = QString::fromStdString(ShortDatePattern());
    // MMMM must be replaced before MMM; in the other order "MMMM" would become "MMM", a month name
    // again. Example: "d MMMM yyyy" becomes "d MM yyyy".
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MM"));
    pattern.replace(QStringLiteral("MMM"), QStringLiteral("MM"));
    return pattern;
}

QString ShowDate(const Date& date) {
    return QString::fromStdString(FormatShortDate(date));
}

QString ShowDate(const QDate& date) {
    return ShowDate(FromQDate(date));
}

// Fields are copied as they are, so an impossible day or month gives an invalid QDate rather than
// a corrected one.
QDate ToQDate(const Date& date) {
    return QDate(date.year, date.month, date.day);
}

Date FromQDate(const QDate& date) {
    return Date{date.year(), date.month(), date.day()};
}

// No range means the site has no hits to date.
QString DateRangeText(const std::optional<std::pair<Date, Date>>& range) {
    if (!range) return QStringLiteral("No hits");
    return QStringLiteral("Hits from %1 to %2")
        .arg(ShowDate(range->first), ShowDate(range->second));
}

// The display format is read when the picker is set up, so a pattern changed later is not picked
// up by pickers already built.
void SetUpDatePicker(QDateEdit* picker, const QDate& date) {
    picker->setDisplayFormat(ShortDateDisplayFormat());
    picker->setCalendarPopup(true);
    picker->setDate(date);
}

}  // namespace quill::app
