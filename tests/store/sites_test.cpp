/*
 * Tests creating, editing, renaming and deleting sites through store::CreateSite, EditSite and
 * DeleteSite on a fresh workspace from WorkspaceFixture. The checks cover which site becomes
 * active and the per-site folders and table files under Data, Logs and Html. They also cover
 * validation that refuses bad input before anything is stored, and duplicate names compared
 * without regard to letter case or surrounding blanks. Finally they check the settings, ini
 * entries, password and distribution rows that must follow a site through a rename. Each test
 * starts its own workspace, so no state carries from one test to the next.
 */
#include "store/sites.h"

#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "base/paths.h"
#include "store_fixture.h"

namespace quill {
namespace {

using test::MakeSite;
using test::WorkspaceFixture;

TEST(Sites, FirstSiteBecomesActiveWithItsFoldersAndTables) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    store::Site site = MakeSite("shop");
    site.httpAddress = "HTTP://www.shop.example";
    ASSERT_TRUE(store::CreateSite(ws, site, "pw").ok());
    EXPECT_EQ(ws.active().name, "shop");
    EXPECT_EQ(ws.active().httpAddress, "www.shop.example");
    // Creating a site makes its log folder and its two table files, log.dat for the hits and
    // docnames.dat.
    EXPECT_TRUE(DirectoryExists(f.root() / "Logs" / "shop"));
    EXPECT_TRUE(FileExists(f.root() / "Data" / "shop" / "log.dat"));
    EXPECT_TRUE(FileExists(f.root() / "Data" / "shop" / "docnames.dat"));
}

TEST(Sites, DuplicateNameIgnoringCaseAndBlanksIsRefused) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("Shop"), "pw").ok());
    // Each of these differs from Shop only in letter case or blanks; the refusal message repeats
    // the name exactly as typed.
    for (const char* name : {"shop", "SHOP", " Shop "}) {
        Status s = store::CreateSite(ws, MakeSite(name), "pw");
        EXPECT_EQ(s.code(), StatusCode::kAlreadyExists) << name;
        EXPECT_EQ(s.message(), std::string("You already have a site named ") + name);
    }
    // Only the first site was stored.
    EXPECT_EQ(ws.ListSites()->size(), 1u);
}

TEST(Sites, InvalidInputChangesNothing) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    // Each case breaks exactly one rule and must fail with kInvalidArgument without storing
    // anything.
    struct Case {
        const char* what;
        store::Site site;
    } cases[] = {
        {"empty name", MakeSite("")},
        {"path name", MakeSite("../evil")},
        {"no ftp",
         [] {
             auto s = MakeSite("a");
             s.ftpAddress.clear();
             return s;
         }()},
        {"time adjust",
         [] {
             auto s = MakeSite("b");
             // A time adjustment of 24 is refused.
             s.timeAdjustment = 24;
             return s;
         }()},
        {"filter without http",
         [] {
             auto s = MakeSite("c");
             s.logFormat = store::LogFormat::IIS;
             s.filterOnHostname = true;
             // The hostname filter needs an HTTP address, so IIS with the filter on and no address
             // is refused.
             s.httpAddress.clear();
             return s;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store::CreateSite(ws, c.site, "pw").code(), StatusCode::kInvalidArgument)
            << c.what;
    // No refused case stored a site or made one active.
    EXPECT_TRUE(ws.ListSites()->empty());
    EXPECT_FALSE(ws.HasActiveSite());
}

// Cut to a column's width, an address or user name would name another server or account.
TEST(Sites, AddressesAndUserNameAreStoredWholeOrRefused) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    // The host is 50 letters plus an 18-character suffix, 68 characters in all. The FTP address is
    // then 73 characters, the user name 58 and the HTTP address 78, all within the limits tested
    // below.
    const std::string host = std::string(50, 'h') + ".example.community";
    store::Site site = MakeSite("shop");
    site.ftpAddress = host + ":2121";
    site.userName = std::string(40, 'u') + "@example.community";
    site.httpAddress = "www." + host + "/shop/";
    ASSERT_TRUE(store::CreateSite(ws, site, "pw").ok());
    auto stored = ws.FindSite("shop");
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->ftpAddress, site.ftpAddress);
    EXPECT_EQ((*stored)->userName, site.userName);
    EXPECT_EQ((*stored)->httpAddress, site.httpAddress);

    struct Case {
        // Pointer to the Site member that a case overwrites, so one loop covers all three fields.
        std::string store::Site::*field;
        size_t length;
        const char* message;
    } cases[] = {
        {&store::Site::ftpAddress, 260, "The FTP address has 260 characters; at most 259"},
        {&store::Site::userName, 256, "The FTP user name has 256 characters; at most 255"},
        {&store::Site::httpAddress, 2049, "The HTTP address has 2049 characters; at most 2048"},
    };
    // Each length is one over the limit named in its message: 260 against 259, 256 against 255,
    // 2049 against 2048.
    for (const auto& c : cases) {
        store::Site edited = site;
        edited.*c.field = std::string(c.length, 'x');
        Status s = store::EditSite(ws, "shop", edited, std::nullopt);
        EXPECT_EQ(s.code(), StatusCode::kInvalidArgument) << c.message;
        // rfind(prefix, 0) returning 0 means the message starts with the expected text; more may
        // follow it.
        EXPECT_EQ(s.message().rfind(c.message, 0), 0u) << s.message();
    }
    // The refused edits left the stored FTP address exactly as created.
    EXPECT_EQ((*ws.FindSite("shop"))->ftpAddress, site.ftpAddress);
}

TEST(Sites, FilterOnHostnameOnlyForWindowsAndIis) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    // Formats whose lines carry no server host refuse the filter, on create and on edit.
    for (store::LogFormat format :
         {store::LogFormat::Prompt, store::LogFormat::Common, store::LogFormat::W3C}) {
        store::Site site = MakeSite("other");
        site.logFormat = format;
        site.filterOnHostname = true;
        Status s = store::CreateSite(ws, site, "pw");
        EXPECT_EQ(s.code(), StatusCode::kInvalidArgument) << store::LogFormatName(format);
        // The refusal message names the formats that do allow the filter.
        EXPECT_NE(s.message().find("windows and iis"), std::string::npos) << s.message();
    }
    // None of the three refused formats left a site behind.
    EXPECT_TRUE(ws.ListSites()->empty());
    store::Site iis = MakeSite("iis");
    iis.logFormat = store::LogFormat::IIS;
    iis.filterOnHostname = true;
    ASSERT_TRUE(store::CreateSite(ws, iis, "pw").ok());
    EXPECT_TRUE((*ws.FindSite("iis"))->filterOnHostname);
    store::Site common = iis;
    common.logFormat = store::LogFormat::Common;
    // Switching an existing IIS site to Common with the filter still on is refused, and the stored
    // filter stays on.
    EXPECT_EQ(store::EditSite(ws, "iis", common, std::nullopt).code(),
              StatusCode::kInvalidArgument);
    EXPECT_TRUE((*ws.FindSite("iis"))->filterOnHostname);
    iis.filterOnHostname = false;
    ASSERT_TRUE(store::EditSite(ws, "iis", iis, std::nullopt).ok());
    IniFile ini(ws.SettingsPath());
    // Turning the filter off is written as "0" under the site's key in the FilterOnHostname
    // section.
    EXPECT_EQ(ini.ReadString("FilterOnHostname", "iis"), "0");
}

TEST(Sites, EditKeepsTypedHttp) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("shop"), "pw").ok());
    store::Site edited = MakeSite("shop");
    edited.httpAddress = "http://typed.example";
    ASSERT_TRUE(store::EditSite(ws, "shop", edited, std::nullopt).ok());
    // Unlike creation, which stripped the scheme in the first test, an edit keeps the HTTP address
    // as typed, scheme included.
    EXPECT_EQ(ws.active().httpAddress, "http://typed.example");
}

// A renamed site keeps its hits, logs, report, settings, import bookkeeping, report choice,
// distribution list and password.
TEST(Sites, RenameTakesEverythingOfTheSiteAlong) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    store::Site old = MakeSite("old");
    old.logFormat = store::LogFormat::IIS;
    old.filterOnHostname = true;
    old.timeAdjustment = -5;
    ASSERT_TRUE(store::CreateSite(ws, old, "pw").ok());
    // 200 hits go into the active site's LOG; they are counted again after the rename.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(ws.db().Exec("INSERT INTO LOG (USER_NAME) VALUES ('kept')").ok());
    ASSERT_TRUE(WriteFile(f.root() / "Logs" / "old" / "access.log", "x"));
    ASSERT_TRUE(ForceDirectories(f.root() / "Html" / "old"));
    ASSERT_TRUE(WriteFile(f.root() / "Html" / "old" / "default.htm", "report"));
    // Per-site entries in import.ini and reports.ini are keyed by section, and the publish
    // directory by key in the settings file; each of them must move to the new name.
    IniFile(f.root() / "import.ini").WriteString("old", "filename", "/logs/access.log");
    IniFile(f.root() / "reports.ini").WriteString("old", "ReportsSelected", "101");
    IniFile(ws.SettingsPath()).WriteString(store::kSectionPublishDirectories, "old", "/www");
    // One distribution row for old, checked under the new name after the rename.
    ASSERT_TRUE(ws.db()
                    .Exec("INSERT INTO distribution_db.distribution VALUES "
                          "('old', 'Ann', 'ann@example.com')")
                    .ok());

    store::Site renamed = old;
    renamed.name = "new";
    Status s = store::EditSite(ws, "old", renamed, std::nullopt);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(ws.active().name, "new");
    EXPECT_EQ(ws.LogRecordCount(), 200);
    // The old data folder no longer exists, yet all 200 hits are still counted, so the data came
    // along.
    EXPECT_FALSE(DirectoryExists(f.root() / "Data" / "old"));
    EXPECT_TRUE(FileExists(f.root() / "Logs" / "new" / "access.log"));
    EXPECT_TRUE(FileExists(f.root() / "Html" / "new" / "default.htm"));
    IniFile settings(ws.SettingsPath());
    EXPECT_TRUE(settings.ReadBool(store::kSectionFilterOnHostname, "new", false));
    EXPECT_EQ(settings.ReadInteger(store::kSectionTimeAdjustment, "new", 0), -5);
    EXPECT_EQ(settings.ReadString(store::kSectionPublishDirectories, "new", ""), "/www");
    // Old keys are removed, not left next to the new ones.
    EXPECT_FALSE(settings.HasKey(store::kSectionTimeAdjustment, "old"));
    EXPECT_EQ(IniFile(f.root() / "import.ini").ReadString("new", "filename", ""),
              "/logs/access.log");
    EXPECT_TRUE(IniFile(f.root() / "import.ini").KeyNames("old").empty());
    EXPECT_EQ(IniFile(f.root() / "reports.ini").ReadString("new", "ReportsSelected", ""), "101");
    EXPECT_EQ(*ws.db().QueryInt(
                  "SELECT count(*) FROM distribution_db.distribution WHERE SITE_NAME = 'new'"),
              1);
    // The password follows the new name, and the old name no longer has one.
    EXPECT_EQ(ws.SitePassword("new"), "pw");
    EXPECT_EQ(ws.SitePassword("old"), "");

    // Only the letter case changes: still one site with its hits.
    renamed.name = "New";
    ASSERT_TRUE(store::EditSite(ws, "new", renamed, std::nullopt).ok());
    EXPECT_EQ(ws.active().name, "New");
    EXPECT_EQ(ws.LogRecordCount(), 200);
}

// Renaming to another site's name apart from letter case or blanks is refused, as creating
// such a site is; so is a rename whose folder is taken, and then nothing has moved.
TEST(Sites, RenameThatCannotBeDoneChangesNothing) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("alpha"), "pw").ok());
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("beta"), "pw").ok());
    // The hit goes into beta, the site created last and so the active one.
    ASSERT_TRUE(ws.db().Exec("INSERT INTO LOG (USER_NAME) VALUES ('b')").ok());
    // Each name differs from alpha only in case or blanks, and the site being edited is beta.
    for (const char* name : {"Alpha", " alpha", "ALPHA "}) {
        store::Site edited = MakeSite(name);
        Status s = store::EditSite(ws, "beta", edited, std::nullopt);
        EXPECT_EQ(s.code(), StatusCode::kAlreadyExists) << name;
        EXPECT_EQ(s.message(), std::string("You already have a site named ") + name);
    }
    // A report folder left under the wanted name by something else.
    ASSERT_TRUE(ForceDirectories(f.root() / "Html" / "gamma"));
    ASSERT_TRUE(WriteFile(f.root() / "Html" / "gamma" / "notes.txt", "mine"));
    // beta gets a report folder and a reports.ini entry, so a half-done rename would show in
    // either of them.
    ASSERT_TRUE(ForceDirectories(f.root() / "Html" / "beta"));
    IniFile(f.root() / "reports.ini").WriteString("beta", "ReportsSelected", "1");
    // Renaming beta to gamma clashes only with the leftover Html/gamma folder, yet it is refused
    // with kAlreadyExists.
    Status s = store::EditSite(ws, "beta", MakeSite("gamma"), std::nullopt);
    EXPECT_EQ(s.code(), StatusCode::kAlreadyExists) << s.message();
    EXPECT_EQ(ws.active().name, "beta");
    EXPECT_EQ(ws.LogRecordCount(), 1);
    // Every beta folder is still in place and no gamma data folder exists, so nothing moved.
    EXPECT_TRUE(DirectoryExists(f.root() / "Data" / "beta"));
    EXPECT_TRUE(DirectoryExists(f.root() / "Logs" / "beta"));
    EXPECT_TRUE(DirectoryExists(f.root() / "Html" / "beta"));
    EXPECT_FALSE(DirectoryExists(f.root() / "Data" / "gamma"));
    EXPECT_EQ(IniFile(f.root() / "reports.ini").ReadString("beta", "ReportsSelected", ""), "1");
    auto names = ws.ListSites();
    ASSERT_TRUE(names.ok());
    ASSERT_EQ(names->size(), 2u);
    // beta is still listed under its own name.
    EXPECT_EQ((*names)[1].name, "beta");
}

TEST(Sites, DeletingASiteThatIsNotActiveMakesTheFirstSiteActive) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    // Created out of name order; charlie is then selected as the active site.
    for (const char* n : {"bravo", "alpha", "charlie"})
        ASSERT_TRUE(store::CreateSite(ws, MakeSite(n), "pw").ok());
    ASSERT_TRUE(ws.SelectActiveSite("charlie").ok());
    WriteFile(f.root() / "Logs" / "bravo" / "access.log", "x\n");
    // Deleting bravo while charlie is active still moves the active site, to alpha, the first by
    // name.
    ASSERT_TRUE(store::DeleteSite(ws, "bravo").ok());
    EXPECT_EQ(ws.active().name, "alpha");
    EXPECT_FALSE(DirectoryExists(f.root() / "Logs" / "bravo"));
    EXPECT_FALSE(DirectoryExists(f.root() / "Data" / "bravo"));
    // Per-site settings stay behind.
    IniFile ini(ws.SettingsPath());
    // AutoResolveIP is one such per-site key, and it is still there for bravo.
    EXPECT_TRUE(ini.HasKey("AutoResolveIP", "bravo"));
    ASSERT_TRUE(store::DeleteSite(ws, "alpha").ok());
    ASSERT_TRUE(store::DeleteSite(ws, "charlie").ok());
    // With every site deleted, no site is active.
    EXPECT_FALSE(ws.HasActiveSite());
    // Deleting a name that was never created gives kNotFound.
    EXPECT_EQ(store::DeleteSite(ws, "nobody").code(), StatusCode::kNotFound);
}

TEST(Sites, ANewSiteDoesNotTakeOverTheDataLeftByAnEarlierOneUnasked) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("old"), "pw").ok());
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("other"), "pw").ok());
    ASSERT_TRUE(ws.SelectActiveSite("old").ok());
    ASSERT_TRUE(ws.db().Exec("INSERT INTO LOG (USER_NAME) VALUES ('kept')").ok());
    // The site is deleted and a copy of its hits put back afterwards.
    const auto logFile = f.root() / "Data" / "old" / "log.dat";
    const auto copy = f.root() / "log.dat.copy";
    // old is no longer active when its table file is copied and the site is deleted.
    ASSERT_TRUE(ws.SelectActiveSite("other").ok());
    std::filesystem::copy_file(logFile, copy);
    ASSERT_TRUE(store::DeleteSite(ws, "old").ok());
    // Recreates the folder and puts the copied file back, as if something had left it there.
    std::filesystem::create_directories(logFile.parent_path());
    std::filesystem::copy_file(copy, logFile);

    // A plain create refuses a name whose data folder already holds files, the message names that
    // folder, and the active site stays other.
    Status refused = store::CreateSite(ws, MakeSite("old"), "pw");
    EXPECT_EQ(refused.code(), StatusCode::kAlreadyExists);
    EXPECT_NE(refused.message().find((f.root() / "Data" / "old").string()), std::string::npos)
        << refused.message();
    EXPECT_EQ(ws.active().name, "other");

    // ExistingSiteData::Keep adopts the leftover file: the new site starts with the one hit from
    // the copy and becomes active.
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("old"), "pw", store::ExistingSiteData::Keep).ok());
    EXPECT_EQ(ws.active().name, "old");
    EXPECT_EQ(ws.LogRecordCount(), 1);

    // Deleted properly, the name is free again with nothing left behind.
    ASSERT_TRUE(store::DeleteSite(ws, "old").ok());
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("old"), "pw").ok());
    // After a proper delete nothing is left, so a plain create succeeds with an empty LOG.
    EXPECT_EQ(ws.LogRecordCount(), 0);
}

}  // namespace
}  // namespace quill
