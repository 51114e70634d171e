// THTMLMan: writes the body page of the traffic report. Each call of WriteSection adds one
// section (anchor, heading, description, optional image, table of its rows) to the file, as
// its SectionPlan says; the file is open only during a call, and nothing of a section is kept
// for the next. The writer knows nothing of SQL or sites: it renders the rows it is given, as
// the section's SectionTable (section_table.h). Every value from the data is HTML-escaped;
// text columns of referrers become links only for http and https addresses.
#pragma once

#include <filesystem>
#include <string>

#include "base/html.h"
#include "base/status.h"
#include "reports/result_set.h"
#include "reports/section_plan.h"

namespace quill::reports {

// HtmlEscape comes from base.
using quill::HtmlEscape;

class THTMLMan {
public:
    // The page the sections go to, set once per report.
    struct Page {
        std::filesystem::path file;
        // Written as it stands: the caller escapes what came from outside.
        std::string title{};
        // The head (with the title) is written when a section creates the file.
        bool writeHead = false;
        // A section appends to the file when it exists; otherwise it creates it anew.
        bool appendIfExists = true;
    };

    explicit THTMLMan(Page page) : m_page(std::move(page)) {}

    const std::filesystem::path& FileName() const { return m_page.file; }

    static std::string FontTag(const std::string& face, int size, const std::string& color);
    static std::string FontEnd() { return "</font>"; }

    // Renders one section: its table of `rows`, or for an append-only plan (rows may be null)
    // just the page tail when the plan asks for it. True when the whole table (or the tail)
    // was written; false when the page has no file name, there are no rows to render, or the
    // file failed.
    bool WriteSection(const SectionPlan& plan, const ResultSet* rows);
    // Appends every line of `path` to the page.
    Status AppendFile(const std::filesystem::path& path);

private:
    class Output;
    void WritePageHead(Output& out);
    static bool WriteTable(Output& out, const SectionPlan& plan, const ResultSet& rows);

    Page m_page;
};

}  // namespace quill::reports
