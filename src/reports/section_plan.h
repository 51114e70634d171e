// What the catalogue of sections (report_sections.h) hands to the build for one section: the
// final statement and its column kinds, and everything the pages show of the section besides
// its rows (heading, description, image, table options). The body page writer renders a plan
// with its rows; nothing of a section outlives the call that writes it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "reports/result_set.h"
#include "reports/section_table.h"

namespace quill::reports {

enum class SectionImage { None, Map, Chart };

// The anchor of a section on the body page, which the table of contents links to
// ("Section7").
inline std::string SectionAnchor(int section) {
    return "Section" + std::to_string(section);
}

struct SectionPlan {
    std::string finalSql;          // binds :from and :to; empty for the summary
    std::vector<FieldKind> kinds;  // one per result column
    TotalColumnSet totalColumns;
    std::string title;
    std::string description;
    int rowLimit = 0;
    // Set for the sections whose first column is a day of the week (true) or an hour (false);
    // unset elsewhere, where the first column holds no day number, and read as false.
    std::optional<bool> dayNames;
    bool hourLabels = false;
    bool linkReferrers = false;
    bool resultCodeLabels = false;
    // The summary: the writer appends summary.txt, then closes the page.
    bool appendOnly = false;
    bool writeTail = false;
    // Set when the section has nothing it can build (the driver logs it and goes on).
    std::string skipReason;
    std::string anchor;  // SectionAnchor of the section; empty writes none
    SectionImage image = SectionImage::None;
    // The section's image once the build has made it; a map's comes with its colour legend.
    std::filesystem::path imageFile;

    TableOptions Table() const {
        return {totalColumns, rowLimit,      dayNames.value_or(false),
                hourLabels,   linkReferrers, resultCodeLabels};
    }
};

}  // namespace quill::reports
