// `quillorbit export` writes what the window's Save Grid writes for the same order, date
// filter and groups; its usage errors name what is wrong.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>

#include <fstream>
#include <sstream>

#include "app/logview/log_view.h"
#include "app_logview/settle.h"
#include "cli/command.h"
#include "store/schema.h"
#include "store/sites.h"
#include "store/workspace.h"
#include "support/log_fixture.h"
#include "support/temp_dir.h"

namespace quill::app {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes so two exports can be compared byte for byte.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ExportCommandTest : public ::testing::Test {
protected:
    // Builds a workspace under the temp root: the Data directory with the queries and countries
    // tables and one site, alpha.
    void SetUp() override {
        const fs::path data = m_root.path() / "Data";
        fs::create_directories(data);
        ASSERT_TRUE(store::CreateQueriesTable(data).ok());
        ASSERT_TRUE(store::CreateCountriesTable(data).ok());
        store::Workspace ws(m_root.path());
        ASSERT_TRUE(ws.Startup().ok());
        store::Site site;
        site.name = "alpha";
        site.httpAddress = "www.example.com";
        site.ftpAddress = "ftp.example.com";
        site.userName = "u";
        ASSERT_TRUE(store::CreateSite(ws, site, "").ok());
        // The workspace is shut down before the log fixture opens the site's directory and fills
        // it with 2500 log rows.
        ASSERT_TRUE(ws.Shutdown().ok());
        m_log = std::make_unique<quill::test::LogFixture>(data / "alpha");
        m_log->Fill(2500);
    }

    // Both streams are cleared first, so each call's output is checked on its own; the context
    // points the command at the temp workspace, and the exit code is returned.
    int Run(std::vector<std::string> argv) {
        m_out.str("");
        m_err.str("");
        cli::Context ctx(m_out, m_err);
        ctx.workspaceDir = m_root.path().string();
        return cli::RunCommandLine(ctx, argv);
    }

    quill::test::TempDir m_root;
    std::unique_ptr<quill::test::LogFixture> m_log;
    std::ostringstream m_out, m_err;
};

// The window's Save Grid writes the reference file: order By Domain, 2 to 12 March 2026 with Show
// All Data off, grouped by RESULT_CODE; more than 1000 rows must be written.
TEST_F(ExportCommandTest, WritesTheRowsOfTheWindowsSaveGrid) {
    LogView view;
    view.SetDatabase(&m_log->db, m_log->Connector());
    view.orderBy()->setCurrentText(QStringLiteral("By Domain"));
    view.OrderByChanged();
    view.begDate()->setDate(QDate(2026, 3, 2));
    view.endDate()->setDate(QDate(2026, 3, 12));
    view.showAllData()->setChecked(false);
    view.ShowAllDataClicked();
    view.SetGroups({LogColumnOf("RESULT_CODE")});
    test::Settle(view);
    const fs::path window = m_root.path() / "window.htm";
    auto saved = view.SaveGridTo(QString::fromStdString(window.string()));
    ASSERT_TRUE(saved.ok()) << saved.status().ToString();
    ASSERT_GT(*saved, 1000);

    const fs::path command = m_root.path() / "command.htm";
    // The same options given on the command line must produce a byte-identical file; the group is
    // named here by "Result" and below by the column name RESULT_CODE, and both are accepted.
    ASSERT_EQ(Run({"export", "--site", "alpha", "--order", "By Domain", "--from", "2026-03-02",
                   "--to", "2026-03-12", "--group", "Result", "--out", command.string()}),
              cli::kExitOk)
        << m_err.str();
    EXPECT_EQ(ReadFile(command), ReadFile(window));
    EXPECT_NE(m_out.str().find(" Log Records written to "), std::string::npos);

    // The same rows as comma-separated text, one line each.
    const fs::path csv = m_root.path() / "command.csv";
    ASSERT_EQ(Run({"export", "--site", "alpha", "--order", "By Domain", "--from", "2026-03-02",
                   "--to", "2026-03-12", "--group", "RESULT_CODE", "--out", csv.string()}),
              cli::kExitOk)
        << m_err.str();
    // The CSV has one line per record, so its line count must equal the row count SaveGridTo
    // returned.
    std::istringstream lines(ReadFile(csv));
    int64_t n = 0;
    for (std::string line; std::getline(lines, line);) ++n;
    EXPECT_EQ(n, *saved);

    // .xls is written as .xlsx, as the window does.
    ASSERT_EQ(Run({"export", "--site", "alpha", "--out", (m_root.path() / "all.xls").string()}),
              cli::kExitOk)
        << m_err.str();
    EXPECT_TRUE(fs::exists(m_root.path() / "all.xlsx"));
    EXPECT_NE(m_out.str().find("2,500 Log Records"), std::string::npos);
}

// Each case gives the arguments, the expected exit code and a piece of text that stderr must
// contain.
TEST_F(ExportCommandTest, UsageErrors) {
    const std::string out = (m_root.path() / "x.htm").string();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // Rejected cases: an order that is not offered (the message lists the valid ones), an unknown
    // group, an unsupported extension, --from without --to, dates not in YYYY-MM-DD form and an
    // unknown site. A directory that does not exist is a run failure, not a usage error.
    const std::vector<Case> cases = {
        {{"export", "--site", "alpha", "--order", "By Time", "--out", out},
         cli::kExitUsage,
         "\"By Bytes Transferred\""},
        {{"export", "--site", "alpha", "--group", "NOPE", "--out", out},
         cli::kExitUsage,
         "no grid column named \"NOPE\""},
        {{"export", "--site", "alpha", "--out", (m_root.path() / "x.txt").string()},
         cli::kExitUsage,
         ".xlsx, .csv or .htm"},
        {{"export", "--site", "alpha", "--from", "2026-03-01", "--out", out},
         cli::kExitUsage,
         "Usage:"},
        {{"export", "--site", "alpha", "--from", "1.3.2026", "--to", "2026-03-02", "--out", out},
         cli::kExitUsage,
         "YYYY-MM-DD"},
        {{"export", "--site", "nobody", "--out", out}, cli::kExitUsage, "no site named"},
        {{"export", "--site", "alpha", "--out", (m_root.path() / "no" / "x.csv").string()},
         cli::kExitFailure,
         "quillorbit: "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), c.code) << c.args.back();
        EXPECT_NE(m_err.str().find(c.message), std::string::npos) << m_err.str();
    }
    // None of the rejected runs creates the shared output file.
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace quill::app
