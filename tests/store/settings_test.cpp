/*
 * Tests the settings layer: LoadSettings and SaveSettings on quillorbit.ini, SetSettingByName and
 * CheckSettingValue, which take a key and a text value, and ListSettings, which shows the values.
 * Keys match without regard to case. Values are checked for type, range, address form and control
 * characters before they are kept, and a failed check leaves both the Settings and the file
 * unchanged. SaveSettings can take the Settings as they were read, so it writes only what changed
 * and keeps other sections and other processes' changes.
 */
#include "store/settings.h"

#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "base/paths.h"
#include "base/strings.h"
#include "store/setting_rules.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

// Returns the shown value for key from ListSettings, or "?" when the key is not listed, so a key
// that is missing never equals a real value.
std::string ListSettingsValue(const store::Settings& s, const std::string& key) {
    for (const auto& [name, value] : store::ListSettings(s))
        if (name == key) return value;
    return "?";
}

TEST(Settings, SaveWritesEveryKeyAndKeepsOtherSections) {
    test::TempDir dir;
    auto path = dir / "quillorbit.ini";
    // TimeAdjustment is not a settings key, and the save must keep that section as it is.
    WriteFile(path, "[TimeAdjustment]\nshop=3\n[settings]\nDnsTimeout=9\n");
    store::Settings s = store::LoadSettings(path);
    EXPECT_EQ(s.dnsTimeout, 9);
    s.disableSounds = true;
    ASSERT_TRUE(store::SaveSettings(path, s).ok());
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("settings", "DisableSounds"), "1");
    // DontDoUnResolved was never set but is written as 1, so a save writes every key, defaults
    // included.
    EXPECT_EQ(ini.ReadString("settings", "DontDoUnResolved"), "1");
    EXPECT_EQ(ini.ReadInteger("TimeAdjustment", "shop", 0), 3);
    // No MailPassword key is written; that secret belongs in the secret store.
    EXPECT_FALSE(ini.HasKey("settings", "MailPassword"));
}

TEST(Settings, SetByNameChecksTypesAndRanges) {
    store::Settings s;
    struct Case {
        const char* key;
        const char* value;
        bool ok;
    } cases[] = {
        {"dnstimeout", "10", true},      {"DnsTimeout", "0", false},
        {"DnsTimeout", "x", false},      {"DisableSounds", "1", true},
        {"DisableSounds", "yes", false}, {"RealName", "Ann O'Neil", true},
        {"NoSuchKey", "1", false},       {"FtpTimeout", "101", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store::SetSettingByName(s, c.key, c.value).ok(), c.ok) << c.key;
    // Only the accepted values are kept: 10, true and the name.
    EXPECT_EQ(s.dnsTimeout, 10);
    EXPECT_TRUE(s.disableSounds);
    EXPECT_EQ(s.realName, "Ann O'Neil");
}

// What the Preferences dialog let through unchecked: a DNS list with a name and a port out of
// range, a mail address without a domain, a mail server with a bad port.
TEST(Settings, ServerListsAddressesAndPortsAreCheckedBeforeTheyAreKept) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;  // empty: taken
    } cases[] = {
        {"DnsServers", "dns.bad!name 127.0.0.1:99999", "DnsServers: \"dns.bad!name\" is not"},
        {"DnsServers", "127.0.0.1:99999", "DnsServers: \"127.0.0.1:99999\" has no port"},
        {"DnsServers", "ns.example.org", "DnsServers: \"ns.example.org\" is not an IP address"},
        {"DnsServers", "192.0.2.53 [2001:db8::53]:5353", ""},
        {"DnsServers", "", ""},
        {"ReplyToAddress", "not-an-email", "ReplyToAddress: \"not-an-email\" is not a mail"},
        {"ReplyToAddress", "me@shop.example", ""},
        {"OutgoingMailServer", "mail.example.org:0", "OutgoingMailServer: \"mail.example.org:0\""},
        {"OutgoingMailServer", "mail.example.org:587", ""},
        {"IncomingMailServer", "pop?.example.org", "IncomingMailServer: \"pop?.example.org\""},
        {"DnsConcurrency", "0", "DnsConcurrency takes a whole number from 1 to 1024"},
        {"FtpTimeout", "20s", "FtpTimeout takes a whole number from 0 to 100"},
    };
    // For each bad value, CheckSettingValue and SetSettingByName must fail with the same message,
    // which starts with the expected text, and the refused setting must still show its default.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        Status checked = store::CheckSettingValue(c.key, c.value);
        store::Settings s;
        Status set = store::SetSettingByName(s, c.key, c.value);
        if (*c.message == 0) {
            EXPECT_TRUE(checked.ok()) << checked.message();
            EXPECT_TRUE(set.ok()) << set.message();
            continue;
        }
        EXPECT_EQ(checked.code(), StatusCode::kInvalidArgument);
        // rfind from position 0 can only match at the start, so this checks for a prefix.
        EXPECT_EQ(checked.message().rfind(c.message, 0), 0u) << checked.message();
        EXPECT_EQ(set.message(), checked.message());
        EXPECT_EQ(ListSettingsValue(s, c.key), ListSettingsValue(store::Settings{}, c.key));
    }
    // An unknown key gives kNotFound, which tells it apart from a bad value.
    EXPECT_EQ(store::CheckSettingValue("NoSuchKey", "1").code(), StatusCode::kNotFound);

    // A refused value is not saved either, and nothing else of that save is written.
    test::TempDir dir;
    store::Settings s;
    s.realName = "Ann";
    s.dnsServers = "dns.bad!name";
    // One bad field fails the whole save before anything is written, so no file exists afterward.
    EXPECT_EQ(store::SaveSettings(dir / "quillorbit.ini", s).code(), StatusCode::kInvalidArgument);
    EXPECT_FALSE(std::filesystem::exists(dir / "quillorbit.ini"));
}

// A line break in a value would end its line in the file and start a key or a section.
TEST(Settings, ATextWithAControlCharacterIsRefusedAndTheFileKeptAsItWas) {
    test::TempDir dir;
    auto path = dir / "quillorbit.ini";
    ASSERT_TRUE(store::SaveSettings(path, store::Settings{}).ok());
    std::string before;
    ASSERT_TRUE(ReadFile(path, before));
    // A CR LF that would start a section, a bare LF, a tab, ESC, DEL and a C1 control in UTF-8
    // must all be refused.
    for (const char* value : {"Ann\r\n[FilterOnHostname]\r\nshop=1", "a\nDnsTimeout=1", "tab\there",
                              "esc\x1b[2J", "del\x7f", "c1 \xc2\x9b"}) {
        store::Settings s = store::LoadSettings(path);
        Status set = store::SetSettingByName(s, "RealName", value);
        EXPECT_EQ(set.code(), StatusCode::kInvalidArgument) << value;
        EXPECT_EQ(set.message(), "RealName cannot hold a line break or another control character");
        EXPECT_EQ(s.realName, "");
        // The store refuses to write one too, whoever set it.
        s.realName = value;
        const store::Settings read = store::LoadSettings(path);
        // The save is given the Settings as read from disk and must still refuse the control
        // character.
        EXPECT_EQ(store::SaveSettings(path, s, &read).code(), StatusCode::kInvalidArgument);
    }
    std::string after;
    ASSERT_TRUE(ReadFile(path, after));
    // After all the refused sets and saves, the file must be byte for byte the same as before.
    EXPECT_EQ(after, before);
    store::Settings s;
    // Non-ASCII letters and a dash are printable, so they are accepted.
    EXPECT_TRUE(store::SetSettingByName(s, "RealName", "Zoë O'Neil – Web").ok());
}

// The settings that turn today's rules on are on until set off; off is kept in the file.
TEST(Settings, ModernRulesAreOnUnlessSetOff) {
    // Each case pairs a key with a pointer to the bool member it sets, so one loop covers all
    // three settings.
    const std::pair<const char*, bool store::Settings::*> cases[] = {
        {"ModernPlatforms", &store::Settings::modernPlatforms},
        {"CountryByAddress", &store::Settings::countryByAddress},
        {"ModernSpiders", &store::Settings::modernSpiders},
    };
    for (const auto& [key, member] : cases) {
        SCOPED_TRACE(key);
        test::TempDir dir;
        auto path = dir / "quillorbit.ini";
        // With no file yet, each rule defaults to on.
        EXPECT_TRUE(store::LoadSettings(path).*member);
        store::Settings s;
        // The key is given in lower case, yet the file must then hold it in its own spelling with
        // the value 0.
        ASSERT_TRUE(store::SetSettingByName(s, ToLower(key), "0").ok());
        ASSERT_TRUE(store::SaveSettings(path, s).ok());
        EXPECT_EQ(IniFile(path).ReadString("settings", key), "0");
        EXPECT_FALSE(store::LoadSettings(path).*member);
    }
}

TEST(Settings, SaveWritesOnlyWhatThisProcessChanged) {
    test::TempDir dir;
    auto path = dir / "quillorbit.ini";
    ASSERT_TRUE(store::SaveSettings(path, store::Settings{}).ok());
    store::Settings mine = store::LoadSettings(path);
    // read is the copy SaveSettings compares against, so only keys that differ from it are
    // written.
    const store::Settings read = mine;
    // Another process changes a key meanwhile; this one changes a different key.
    IniFile(path).WriteString("settings", "DnsTimeout", "17");
    mine.ftpTimeout = 33;
    ASSERT_TRUE(store::SaveSettings(path, mine, &read).ok());
    store::Settings after = store::LoadSettings(path);
    // The other process's 17 survives because this process never changed DnsTimeout.
    EXPECT_EQ(after.dnsTimeout, 17);
    EXPECT_EQ(after.ftpTimeout, 33);
}

TEST(Settings, DialupServiceAndDisconnectNeedDialup) {
    store::Settings s;
    ASSERT_TRUE(store::SetSettingByName(s, "UseDialupNetworking", "1").ok());
    ASSERT_TRUE(store::SetSettingByName(s, "DialupService", "Provider").ok());
    ASSERT_TRUE(store::SetSettingByName(s, "DisconnectAfterdownload", "1").ok());
    EXPECT_EQ(s.dialupService, "Provider");
    EXPECT_TRUE(s.disconnectAfterDownload);
    // Turning dial-up off also clears the dependent service name and the disconnect flag.
    ASSERT_TRUE(store::SetSettingByName(s, "UseDialupNetworking", "0").ok());
    EXPECT_EQ(s.dialupService, "");
    EXPECT_FALSE(s.disconnectAfterDownload);
    // Without dial-up they are refused, and nothing changes.
    Status refused = store::SetSettingByName(s, "DialupService", "Provider");
    EXPECT_EQ(refused.message(), "DialupService applies only while UseDialupNetworking is 1");
    EXPECT_FALSE(store::SetSettingByName(s, "DisconnectAfterdownload", "1").ok());
    EXPECT_EQ(s.dialupService, "");
    EXPECT_FALSE(s.disconnectAfterDownload);
    // Setting the flag to 0 is still accepted without dial-up; only turning it on is refused.
    EXPECT_TRUE(store::SetSettingByName(s, "DisconnectAfterdownload", "0").ok());
}

}  // namespace
}  // namespace quill
