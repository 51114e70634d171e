/*
 * Tests the Workspace lifecycle on a temporary folder. It covers the layout, table files and
 * default settings of a first start-up, country look-ups, and which site becomes active after a
 * restart. It also covers recreating missing site tables, mapping unknown stored codes, and
 * snapshots and worker connections that act for a site without making it active. The rest checks
 * that a missing installed table is reported, the permissions of created files, and that missing
 * indexes are restored when a site is opened. Several tests stop and restart the same
 * WorkspaceFixture to cross a restart.
 */
#include "store/workspace.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/paths.h"
#include "store/sites.h"
#include "store_fixture.h"

namespace quill {
namespace {

using test::MakeSite;
using test::WorkspaceFixture;

TEST(Workspace, FirstStartCreatesLayoutTablesAndDefaults) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    // Data/temp is created along with the three top-level folders.
    for (const char* dir : {"Data", "Logs", "MapData", "Data/temp"})
        EXPECT_TRUE(DirectoryExists(f.root() / dir)) << dir;
    for (const char* file :
         {"sites.dat", "distribution.dat", "dns.dat", "countries.dat", "Queries.DAT"})
        EXPECT_TRUE(FileExists(f.root() / "Data" / file)) << file;
    EXPECT_FALSE(ws.HasActiveSite());
    EXPECT_EQ(ws.LogRecordCount(), 0);
    const store::Settings& s = ws.settings();
    // Defaults on a first start with no settings file.
    EXPECT_EQ(s.dnsTimeout, 4);
    EXPECT_EQ(s.ftpTimeout, 20);
    EXPECT_EQ(s.logFormat, 1);
    EXPECT_TRUE(s.useDnsTimeout);
    EXPECT_FALSE(s.disableSounds);
    EXPECT_FALSE(s.useDialupNetworking);
    EXPECT_TRUE(s.dontDoUnresolved);
    f.Stop();
    // The settings file exists once Stop has shut the workspace down.
    EXPECT_TRUE(FileExists(f.root() / "quillorbit.ini"));
}

TEST(Workspace, CountryArraysCutCodesAndNames) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_EQ(ws.CountryCodes().size(), 4u);
    EXPECT_EQ(ws.CountryNameOf("de"), "Germany");
    // Names are cut to 35 characters in the look-up, while the table keeps all 40, as checked
    // below.
    EXPECT_EQ(ws.CountryNameOf("xy"), "A country name that has forty chara");
    EXPECT_EQ(ws.CountryNameOf("xy").size(), 35u);
    EXPECT_EQ(ws.CountryNameOf("zz"), "");
    // The look-up ignores letter case in the code.
    EXPECT_EQ(ws.CountryNameOf("DE"), "Germany");
    EXPECT_EQ(ws.CountryNameOf("info"), "Information");
    // Codes match whole: inf, a prefix of info, finds nothing.
    EXPECT_EQ(ws.CountryNameOf("inf"), "");
    auto full = ws.db().QueryString("SELECT COUNTRY_NAME FROM countries WHERE COUNTRY_CODE='xy'");
    EXPECT_EQ(full->value().size(), 40u);
}

TEST(Workspace, LastServerWhoseDirectoryWasRemovedStaysActive) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("alpha"), "pw").ok());
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("beta"), "pw").ok());
    EXPECT_EQ(ws.active().name, "beta");
    f.Stop();
    // beta's data folder is removed while the workspace is stopped; start-up still selects beta,
    // the last active site, and recreates its two table files.
    fs::remove_all(f.root() / "Data" / "beta");
    store::Workspace& again = f.Start();
    EXPECT_EQ(again.active().name, "beta");
    EXPECT_TRUE(FileExists(f.root() / "Data" / "beta" / "log.dat"));
    EXPECT_TRUE(FileExists(f.root() / "Data" / "beta" / "docnames.dat"));
}

TEST(Workspace, UnknownLastServerFallsBackToFirstSiteByName) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("zulu"), "pw").ok());
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("alpha"), "pw").ok());
    ws.settings().lastServer = "gone";
    ASSERT_TRUE(ws.SaveSettings().ok());
    f.Stop();
    // Shutdown wrote the active site; point LastServer at nothing again.
    {
        // This Workspace is never started; it is used only for its settings path.
        store::Workspace probe(f.root());
        store::Settings s = store::LoadSettings(probe.SettingsPath());
        s.lastServer = "gone";
        ASSERT_TRUE(store::SaveSettings(probe.SettingsPath(), s).ok());
    }
    store::Workspace& again = f.Start();
    // With LastServer naming no site, alpha, the first by name, is chosen even though zulu was
    // created first, and its details are loaded.
    EXPECT_EQ(again.active().name, "alpha");
    EXPECT_EQ(again.active().ftpAddress, "ftp.alpha.example");
}

TEST(Workspace, DeletedLogTableIsRecreatedOnSelection) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("one"), "pw").ok());
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("two"), "pw").ok());
    ASSERT_TRUE(ws.db().Exec("INSERT INTO LOG (USER_NAME) VALUES ('x')").ok());
    EXPECT_EQ(ws.LogRecordCount(), 1);
    ASSERT_TRUE(ws.SelectActiveSite("one").ok());
    // All three files of the table, including the write-ahead log and the shared-memory file, are
    // removed so nothing of the old hit is left.
    fs::remove(f.root() / "Data" / "two" / "log.dat");
    fs::remove(f.root() / "Data" / "two" / "log.dat-wal");
    fs::remove(f.root() / "Data" / "two" / "log.dat-shm");
    ASSERT_TRUE(ws.SelectActiveSite("two").ok());
    EXPECT_TRUE(FileExists(f.root() / "Data" / "two" / "log.dat"));
    // Selecting the site recreates an empty LOG.
    EXPECT_EQ(ws.LogRecordCount(), 0);
}

TEST(Workspace, LoadSiteSettingsMapsUnknownCodes) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("codes"), "pw").ok());
    // 7 and 9 are stored codes the loader does not know; they map to transfer mode 2 and log
    // format 0, which is Prompt.
    ASSERT_TRUE(ws.db().Exec("UPDATE Sites SET SITE_TRANSFER_TYPE=7, SITE_LOGFILE_TYPE=9").ok());
    ASSERT_TRUE(*ws.LoadSiteSettings("codes"));
    EXPECT_EQ(ws.settings().transferMode, 2);
    EXPECT_EQ(ws.settings().logFormat, 0);
    EXPECT_EQ(ws.active().logFormat, store::LogFormat::Prompt);
}

TEST(Workspace, LoadSiteSettingsForUnknownNameKeepsThePreviousSite) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("real"), "pw").ok());
    // An unknown name is not an error: the result is false, and the previous site's details and
    // data folder stay loaded.
    Result<bool> r = ws.LoadSiteSettings("nobody");
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(*r);
    EXPECT_EQ(ws.active().ftpAddress, "ftp.real.example");
    EXPECT_EQ(ws.active().dataDir, f.root() / "Data" / "real");
}

TEST(Workspace, SiteSnapshotActsForASiteWithoutMakingItActive) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    store::Site other = MakeSite("other");
    other.logFormat = store::LogFormat::IIS;
    other.filterOnHostname = true;
    other.timeAdjustment = -5;
    other.ftpSecurity = 2;
    ASSERT_TRUE(store::CreateSite(ws, other, "pw").ok());
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("main"), "pw").ok());
    ASSERT_EQ(ws.active().name, "main");
    // A table file is removed so the test can see that the snapshot recreates it.
    fs::remove(f.root() / "Data" / "other" / "docnames.dat");

    // The snapshot carries other's stored fields while main stays active, and Connect opens a
    // database for it.
    Result<store::WorkspaceSnapshot> snap = store::SiteSnapshot(ws, "other");
    ASSERT_TRUE(snap.ok()) << snap.status().ToString();
    EXPECT_EQ(snap->site.name, "other");
    EXPECT_EQ(snap->site.dataDir, f.root() / "Data" / "other");
    EXPECT_EQ(snap->site.logFormat, store::LogFormat::IIS);
    EXPECT_TRUE(snap->site.filterOnHostname);
    EXPECT_EQ(snap->site.timeAdjustment, -5);
    EXPECT_EQ(snap->site.ftpSecurity, 2);
    EXPECT_TRUE(FileExists(f.root() / "Data" / "other" / "docnames.dat"));
    EXPECT_EQ(ws.active().name, "main");
    EXPECT_TRUE(store::Workspace::Connect(*snap).ok());

    Result<store::WorkspaceSnapshot> missing = store::SiteSnapshot(ws, "nobody");
    EXPECT_EQ(missing.status().code(), StatusCode::kNotFound);
    EXPECT_EQ(missing.status().message(), "there is no site named \"nobody\"");
}

TEST(Workspace, SelectingTheActiveSiteReopensItsTables) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("same"), "pw").ok());
    ASSERT_TRUE(ws.SelectActiveSite("same").ok());
    EXPECT_EQ(ws.active().name, "same");
    EXPECT_TRUE(ws.db().IsAttached("log_db"));
    // Selecting an unknown name fails.
    EXPECT_FALSE(ws.SelectActiveSite("missing").ok());
}

TEST(Workspace, WorkerConnectionSeesTheSameTables) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("shared"), "pw").ok());
    ASSERT_TRUE(
        ws.db().Exec("INSERT INTO LOG (USER_NAME, DOMAIN_COUNTRY) VALUES ('h.de','de')").ok());
    Result<store::Database> worker = ws.Connect();
    ASSERT_TRUE(worker.ok()) << worker.status().ToString();
    // The worker connection joins the site's LOG with the shared countries table, so both are
    // attached on it too.
    auto joined = worker->QueryString(
        "SELECT c.COUNTRY_NAME FROM LOG l JOIN countries c ON c.COUNTRY_CODE = l.DOMAIN_COUNTRY");
    ASSERT_TRUE(joined.ok());
    EXPECT_EQ(joined->value(), "Germany");
}

TEST(Workspace, MissingInstalledTableIsReportedButTheRestWorks) {
    WorkspaceFixture f;
    f.Start();
    f.Stop();
    fs::remove(f.root() / "Data" / "countries.dat");
    test::TempDir emptyShare;  // nothing to copy it from again
    // Points start-up at the empty share, so countries.dat cannot be copied back.
    setenv("QUILLORBIT_SHARE", emptyShare.path().c_str(), 1);
    store::Workspace ws(f.root());
    ws.SetSecretStore(std::make_shared<store::FileSecretStore>(f.root() / ".secrets"));
    Status s = ws.Startup();
    // Start-up reports kNotFound, yet the other workspace tables are still attached.
    EXPECT_EQ(s.code(), StatusCode::kNotFound);
    EXPECT_TRUE(ws.db().IsAttached("dns_db"));
    EXPECT_TRUE(ws.db().IsAttached("sites_db"));
}

TEST(Workspace, WhatItCreatesIsTheUsersOnly) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("private"), "pw").ok());
    ASSERT_TRUE(ws.SaveSettings().ok());
    for (const fs::path& p :
         {ws.DataDir(), ws.SiteDataDir("private"), ws.LogsDir(), ws.DataDir() / "sites.dat",
          ws.SiteDataDir("private") / "log.dat", ws.SettingsPath()}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
        // None of these has any group or other permission bits set.
        EXPECT_EQ(st.st_mode & 077, 0u) << p;
    }
}

TEST(Workspace, OpeningASiteRestoresItsMissingIndexesFirst) {
    // What an import killed while its indexes were put off leaves: copies of a key.
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("site"), "pw").ok());
    ASSERT_TRUE(
        ws.db().Exec("DROP INDEX log_db.ByDomainDateTimeFileName; DROP INDEX log_db.ByDate").ok());
    ASSERT_TRUE(ws.db()
                    .Exec("INSERT INTO LOG (USER_NAME, FILE_NAME, LOG_DATE, LOG_TIME) VALUES "
                          "('a','/x','2024-03-01','10:00:00'),('a','/x','2024-03-01','10:00:00'),"
                          "('b','/x','2024-03-01','10:00:00')")
                    .ok());
    // Opening the site on a worker connection restores the dropped indexes first, which removes
    // the second copy of the 'a' row: 2 rows remain and 11 indexes exist.
    auto worker = ws.Connect();
    ASSERT_TRUE(worker.ok());
    EXPECT_EQ(*worker->QueryInt("SELECT count(*) FROM LOG"), 2);
    EXPECT_EQ(*worker->QueryInt("SELECT count(*) FROM log_db.sqlite_master WHERE type = 'index'"),
              11);
}

}  // namespace
}  // namespace quill
