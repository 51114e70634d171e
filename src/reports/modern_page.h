// The modern report page: one self-contained index.html with the report's sections grouped
// by the question they answer, each with its chart or map (inline SVG) and its table. Nothing
// leaves the page: styles, charts and the map are inline, a Content-Security-Policy forbids
// every request, and the one small script (sorting, filtering, the theme toggle) only
// enhances a page that reads fully without it. Values from the logs are escaped here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "reports/report_sections.h"
#include "reports/section_table.h"

namespace quill::reports {

// The key figures of the page's header.
struct KeyFigures {
    int64_t hits = 0;
    int64_t sessions = 0;
    int64_t bandwidth = 0;
    int64_t pages = 0;
    int64_t unknownSessions = 0;  // user sessions of unknown origin
};

struct ModernSection {
    int number = 0;
    std::string title;
    std::string description;
    std::string figure;  // markup of its chart or map (already escaped); may be empty
    SectionTable table;
};

struct ModernPage {
    std::string siteName;
    Date from;
    Date to;
    KeyFigures figures;
    std::vector<ModernSection> sections;  // in section order
    // Shapes the figures refer to (the world map's countries), written once at the top.
    std::string definitions;
};

// The summary figures as a table of label and value.
SectionTable SummaryTable(const SummaryFigures& figures);

// The whole page.
std::string RenderModernPage(const ModernPage& page);

// The page's script and the CSP source that allows exactly it.
const char* ModernPageScript();
const char* ModernPageScriptHash();

}  // namespace quill::reports
