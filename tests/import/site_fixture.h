// A fresh workspace with a small countries table and one site, and a worker connection to
// it, for tests that import into or purge a real LOG table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "import/import_driver.h"
#include "store/workspace.h"
#include "support/temp_dir.h"

namespace quill::test {

class SiteFixture {
public:
    explicit SiteFixture(const std::string& siteName = "demo");
    ~SiteFixture();

    store::Workspace& ws() { return *m_ws; }
    store::Database& db() { return *m_db; }
    const std::filesystem::path& root() const { return m_dir.path(); }
    // Import settings of the site (the fixtures' format: combined).
    import::ImportSettings Settings() const;
    // Opens a further site with its own LOG, and points db() at it.
    void UseSite(const std::string& name);

    int64_t Count(const std::string& sql = "SELECT count(*) FROM LOG");
    // The LOG file may grow by a few pages only (true), or freely again (false): a disk that
    // fills up in the middle of an import.
    void LimitLogGrowth(bool limited);
    // Every hit as one text line without RECORD_NO, sorted: compares two imports.
    std::vector<std::string> Hits();
    std::vector<std::string> IndexNames();

private:
    TempDir m_dir;
    TempDir m_share;
    std::unique_ptr<store::Workspace> m_ws;
    std::unique_ptr<store::Database> m_db;
};

// A file of tests/data/import.
std::filesystem::path ImportFixture(const std::string& name);
// Imports `path` into the site of `f` as a log of `format`.
import::ImportResult ImportAs(SiteFixture& f, const std::filesystem::path& path,
                              import::LogFormat format);
import::ImportResult ImportAs(SiteFixture& f, const std::filesystem::path& path,
                              import::LogFormat format, import::ImportProgress& progress);

// An ImportProgress that records what it was told and can cancel after a number of lines.
class RecordingProgress : public import::ImportProgress {
public:
    int64_t cancelAtLine = -1;  // Cancelled() turns true once this many lines were asked about
    size_t cancelInFile = 0;    // … in this file (0 = the first) only
    std::vector<std::string> statusLines;
    std::vector<std::string> files;
    bool Cancelled() const override;
    void FileStarted(const std::string& name, int64_t total) override;
    void StatusLine(const std::string& text) override { statusLines.push_back(text); }

private:
    mutable int64_t m_polls = 0;
};

}  // namespace quill::test
