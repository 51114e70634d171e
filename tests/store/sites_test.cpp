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
    EXPECT_TRUE(DirectoryExists(f.root() / "Logs" / "shop"));
    EXPECT_TRUE(FileExists(f.root() / "Data" / "shop" / "log.dat"));
    EXPECT_TRUE(FileExists(f.root() / "Data" / "shop" / "docnames.dat"));
}

TEST(Sites, DuplicateNameIgnoringCaseAndBlanksIsRefused) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("Shop"), "pw").ok());
    for (const char* name : {"shop", "SHOP", " Shop "}) {
        Status s = store::CreateSite(ws, MakeSite(name), "pw");
        EXPECT_EQ(s.code(), StatusCode::kAlreadyExists) << name;
        EXPECT_EQ(s.message(), std::string("You already have a site named ") + name);
    }
    EXPECT_EQ(ws.ListSites()->size(), 1u);
}

TEST(Sites, InvalidInputChangesNothing) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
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
             s.timeAdjustment = 24;
             return s;
         }()},
        {"filter without http",
         [] {
             auto s = MakeSite("c");
             s.logFileType = store::kFormatIIS;
             s.filterOnHostname = true;
             s.httpAddress.clear();
             return s;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store::CreateSite(ws, c.site, "pw").code(), StatusCode::kInvalidArgument)
            << c.what;
    EXPECT_TRUE(ws.ListSites()->empty());
    EXPECT_FALSE(ws.HasActiveSite());
}

TEST(Sites, FilterOnHostnameOnlyForWindowsAndIis) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    store::Site common = MakeSite("common");
    common.filterOnHostname = true;
    ASSERT_TRUE(store::CreateSite(ws, common, "pw").ok());
    store::Site iis = MakeSite("iis");
    iis.logFileType = store::kFormatIIS;
    iis.filterOnHostname = true;
    ASSERT_TRUE(store::CreateSite(ws, iis, "pw").ok());
    EXPECT_FALSE((*ws.FindSite("common"))->filterOnHostname);
    EXPECT_TRUE((*ws.FindSite("iis"))->filterOnHostname);
    iis.filterOnHostname = false;
    ASSERT_TRUE(store::EditSite(ws, "iis", iis, std::nullopt).ok());
    IniFile ini(ws.SettingsPath());
    EXPECT_EQ(ini.ReadString("FilterOnHostname", "iis"), "0");
}

TEST(Sites, EditKeepsTypedHttpAndRenameKeepsOldFolders) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    ASSERT_TRUE(store::CreateSite(ws, MakeSite("old"), "pw").ok());
    ASSERT_TRUE(ws.db().Exec("INSERT INTO LOG (USER_NAME) VALUES ('kept')").ok());
    store::Site edited = MakeSite("new");
    edited.httpAddress = "http://typed.example";
    ASSERT_TRUE(store::EditSite(ws, "old", edited, std::nullopt).ok());
    EXPECT_EQ(ws.active().name, "new");
    EXPECT_EQ(ws.active().httpAddress, "http://typed.example");
    EXPECT_TRUE(FileExists(f.root() / "Data" / "old" / "log.dat"));
    EXPECT_EQ(ws.LogRecordCount(), 0);  // new, empty tables under the new name
    EXPECT_EQ(ws.SitePassword("new"), "pw");
    EXPECT_EQ(ws.SitePassword("old"), "");
}

TEST(Sites, DeletingASiteThatIsNotActiveMakesTheFirstSiteActive) {
    WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    for (const char* n : {"bravo", "alpha", "charlie"})
        ASSERT_TRUE(store::CreateSite(ws, MakeSite(n), "pw").ok());
    ASSERT_TRUE(ws.SelectActiveSite("charlie").ok());
    WriteFile(f.root() / "Logs" / "bravo" / "access.log", "x\n");
    ASSERT_TRUE(store::DeleteSite(ws, "bravo").ok());
    EXPECT_EQ(ws.active().name, "alpha");
    EXPECT_FALSE(DirectoryExists(f.root() / "Logs" / "bravo"));
    EXPECT_FALSE(DirectoryExists(f.root() / "Data" / "bravo"));
    // Per-site settings stay behind.
    IniFile ini(ws.SettingsPath());
    EXPECT_TRUE(ini.HasKey("AutoResolveIP", "bravo"));
    ASSERT_TRUE(store::DeleteSite(ws, "alpha").ok());
    ASSERT_TRUE(store::DeleteSite(ws, "charlie").ok());
    EXPECT_FALSE(ws.HasActiveSite());
    EXPECT_EQ(store::DeleteSite(ws, "nobody").code(), StatusCode::kNotFound);
}

}  // namespace
}  // namespace quill
