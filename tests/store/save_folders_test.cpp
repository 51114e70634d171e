// Where the save dialogs start: the active site's report folder, then the folder last used for
// that kind of file, each kind on its own.
#include "store/save_folders.h"

#include <gtest/gtest.h>

#include "store/sites.h"
#include "store_fixture.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using store::SavedFile;

TEST(SaveFolders, TheSitesFolderFirstThenTheLastFolderOfEachKind) {
    test::WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    EXPECT_EQ(store::SaveStartFolder(ws, SavedFile::Grid), ws.Root());

    ASSERT_TRUE(store::CreateSite(ws, test::MakeSite("shop"), "pw").ok());
    ASSERT_TRUE(store::CreateSite(ws, test::MakeSite("other"), "pw").ok());
    ASSERT_TRUE(ws.SelectActiveSite("shop").ok());
    for (SavedFile kind : {SavedFile::Grid, SavedFile::Chart, SavedFile::Map})
        EXPECT_EQ(store::SaveStartFolder(ws, kind), ws.SiteHtmlDir("shop"));

    const fs::path charts = f.root() / "my charts";
    fs::create_directories(charts);
    store::RememberSaveFolder(ws, SavedFile::Chart, charts / "bandwidth.png");
    EXPECT_EQ(store::SaveStartFolder(ws, SavedFile::Chart), charts);
    // Another kind, and another site, are not moved by it.
    EXPECT_EQ(store::SaveStartFolder(ws, SavedFile::Map), ws.SiteHtmlDir("shop"));
    ASSERT_TRUE(ws.SelectActiveSite("other").ok());
    EXPECT_EQ(store::SaveStartFolder(ws, SavedFile::Grid), ws.SiteHtmlDir("other"));

    // A folder that is gone no longer counts.
    fs::remove_all(charts);
    EXPECT_EQ(store::SaveStartFolder(ws, SavedFile::Chart), ws.SiteHtmlDir("other"));
}

}  // namespace
}  // namespace quill
