/*
 * Tests how passwords are kept. Site and mail passwords go to the workspace's secret store and
 * never appear as plain text in any other workspace file. A mail password left in quillorbit.ini
 * moves into the store on the next start. FileSecretStore reads, writes and removes values and
 * keeps every character of them.
 */
#include "store/secrets.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "base/paths.h"
#include "store/sites.h"
#include "store_fixture.h"

namespace quill {
namespace {

TEST(Secrets, PasswordsLeaveNoTraceInTheWorkspaceFiles) {
    test::WorkspaceFixture f;
    store::Workspace& ws = f.Start();
    const std::string password = "Zq9-unique-ftp-secret";
    const std::string mail = "Mx7-unique-mail-secret";
    ASSERT_TRUE(store::CreateSite(ws, test::MakeSite("vault"), password).ok());
    ASSERT_TRUE(ws.secrets().Write(store::kMailSecretKey, mail).ok());
    // Stopping and starting again shows that the password survives a restart, read back through
    // SitePassword.
    f.Stop();
    f.Start();
    EXPECT_EQ(f.ws().SitePassword("vault"), password);
    f.Stop();

    // .secrets is the one file the scan below skips, and it must be readable and writable by its
    // owner only, mode 0600.
    const fs::path fallback = f.root() / ".secrets";
    struct stat st {};
    ASSERT_EQ(stat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    // Every other regular file under the root is searched for both secret strings.
    for (const auto& entry : fs::recursive_directory_iterator(f.root())) {
        if (!entry.is_regular_file() || entry.path() == fallback) continue;
        std::string content;
        ASSERT_TRUE(ReadFile(entry.path(), content));
        EXPECT_EQ(content.find(password), std::string::npos) << entry.path();
        EXPECT_EQ(content.find(mail), std::string::npos) << entry.path();
    }
}

TEST(Secrets, OldMailPasswordMovesOutOfTheSettingsFile) {
    test::WorkspaceFixture f;
    f.Start();
    f.Stop();
    // Plants the old key in the settings file while the workspace is stopped; the next Start must
    // move it into the store.
    IniFile(f.root() / "quillorbit.ini").WriteString("settings", "MailPassword", "legacy-pw");
    store::Workspace& ws = f.Start();
    EXPECT_EQ(*ws.secrets().Read(store::kMailSecretKey), "legacy-pw");
    IniFile ini(f.root() / "quillorbit.ini");
    EXPECT_FALSE(ini.HasKey("settings", "MailPassword"));
}

TEST(Secrets, FileStoreReadWriteRemove) {
    test::TempDir dir;
    store::FileSecretStore store(dir / "s");
    // An unknown key reads as kNotFound, not as an empty value.
    EXPECT_EQ(store.Read("k").status().code(), StatusCode::kNotFound);
    ASSERT_TRUE(store.Write("k", "v=1;x").ok());
    EXPECT_EQ(*store.Read("k"), "v=1;x");
    ASSERT_TRUE(store.Remove("k").ok());
    EXPECT_FALSE(store.Read("k").ok());
}

TEST(Secrets, FileStoreKeepsEveryCharacterOfAPassword) {
    test::TempDir dir;
    store::FileSecretStore store(dir / "s");
    // Values with outer spaces, quotes, a tab and the characters = ; # are written under a key
    // that contains a slash, and each must read back exactly.
    for (const std::string password :
         {"  leading", "trailing  ", " both ", "\"quoted\"", "'single'", "tab\tinside", "=;#"}) {
        ASSERT_TRUE(store.Write("ftp/site", password).ok());
        EXPECT_EQ(*store.Read("ftp/site"), password);
    }
}

}  // namespace
}  // namespace quill
