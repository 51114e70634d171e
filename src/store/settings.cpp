/*
 * Maps each key of the "settings" section to a Settings member through the table kKeys. Loading,
 * saving, listing and by-name edits all work from that one table, using std::visit over a variant
 * of pointers to members. SetSettingByName edits a copy and keeps it only when the value passes
 * its type's parse, CheckText and the dial-up rules; CheckSettingValue runs it on a scratch copy.
 * SaveSettings checks every text it will write before it writes any key, so a refused value leaves
 * the file untouched.
 */
#include "store/settings.h"

#include <variant>

#include "base/host_port.h"
#include "base/ini_file.h"
#include "base/strings.h"
#include "store/setting_rules.h"

namespace quill::store {

namespace {

constexpr const char* kSection = "settings";

using Member = std::variant<bool Settings::*, int Settings::*, std::string Settings::*>;

using TextRule = Status (*)(std::string_view value);

// One row of the table: the key name as written in the file, the member it fills, and, for
// integers, the accepted range or, for texts, an extra rule.
struct Key {
    const char* name;
    Member member;
    int min = 0, max = 0;     // integer range; min == max means any value
    TextRule rule = nullptr;  // what a non-empty text must be, beside CheckSettingText
};

// Accepts what ParseDnsServerList parses and passes its failure status on unchanged; CheckText
// then puts the key name in front of the message.
Status DnsServerRule(std::string_view value) {
    Result<std::vector<HostPort>> list = ParseDnsServerList(value);
    return list ? Status::Ok() : list.status();
}

Status ServerRule(std::string_view value) {
    Result<HostPort> hp = ParseHostPort(value);
    return hp ? Status::Ok() : hp.status();
}

// In the order the save routine writes them. Passwords are not here: see secrets.h.
const Key kKeys[] = {
    {"UseDnsTimeout", &Settings::useDnsTimeout},
    {"DnsTimeout", &Settings::dnsTimeout, kDnsTimeoutRange.min, kDnsTimeoutRange.max},
    {"IncomingMailServer", &Settings::incomingMailServer, 0, 0, ServerRule},
    {"OutgoingMailServer", &Settings::outgoingMailServer, 0, 0, ServerRule},
    {"MailUserName", &Settings::mailUserName},
    {"RealName", &Settings::realName},
    {"ReplyToAddress", &Settings::replyToAddress, 0, 0, CheckMailAddress},
    {"ftpserver", &Settings::ftpServer},
    {"DisableSounds", &Settings::disableSounds},
    {"TransferMode", &Settings::transferMode, 0, 2},
    {"LogFormat", &Settings::logFormat, 0, kLogFormatCount - 1},
    {"LastServer", &Settings::lastServer},
    {"UseDialupNetworking", &Settings::useDialupNetworking},
    {"DisconnectAfterdownload", &Settings::disconnectAfterDownload},
    {"FtpTimeout", &Settings::ftpTimeout, kFtpTimeoutRange.min, kFtpTimeoutRange.max},
    {"DialupService", &Settings::dialupService},
    {"DontDoUnResolved", &Settings::dontDoUnresolved},
    {"DnsConcurrency", &Settings::dnsConcurrency, kDnsConcurrencyRange.min,
     kDnsConcurrencyRange.max},
    {"DnsServers", &Settings::dnsServers, 0, 0, DnsServerRule},
    {"ModernPlatforms", &Settings::modernPlatforms},
    {"DateFormat", &Settings::dateFormat},
    {"MailRequireTls", &Settings::mailRequireTls},
    {"MailCaFile", &Settings::mailCaFile},
    {"CountryByAddress", &Settings::countryByAddress},
    {"CountryDatabase", &Settings::countryDatabase},
    {"ModernSpiders", &Settings::modernSpiders},
};

// A linear scan of kKeys that ignores letter case, where the first match wins: "dnstimeout" finds
// DnsTimeout, and callers get the canonical spelling through k.name.
const Key* FindKey(std::string_view name) {
    for (const Key& k : kKeys)
        if (IEquals(k.name, name)) return &k;
    return nullptr;
}

// Control characters are checked on the raw value and the key's rule on the trimmed one. An empty
// or all-blank text skips the rule because it means "not set": ReplyToAddress "  " passes, while
// DnsServers "a\nb" fails before any rule runs.
Status CheckText(const Key& k, std::string_view value) {
    QUILL_RETURN_IF_ERROR(CheckSettingText(k.name, value));
    const std::string trimmed = Trim(value);
    if (!k.rule || trimmed.empty()) return Status::Ok();
    Status s = k.rule(trimmed);
    if (s.ok()) return s;
    // The rule's message gets the key name in front, as in "DnsServers: …".
    return Status::Invalid(std::string(k.name) + ": " + s.message());
}

}  // namespace

// Each read falls back on the member's current value, which is the default of a newly built
// Settings, so a missing file or key keeps the default.
Settings LoadSettings(const std::filesystem::path& iniPath) {
    IniFile ini(iniPath);
    Settings s;
    for (const Key& k : kKeys) {
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(s.*member)>;
                if constexpr (std::is_same_v<T, bool>)
                    s.*member = ini.ReadBool(kSection, k.name, s.*member);
                else if constexpr (std::is_same_v<T, int>)
                    s.*member = static_cast<int>(ini.ReadInteger(kSection, k.name, s.*member));
                else
                    s.*member = ini.ReadString(kSection, k.name, s.*member);
            },
            k.member);
    }
    return s;
}

Status SaveSettings(const std::filesystem::path& iniPath, const Settings& s,
                    const Settings* before) {
    IniFile ini(iniPath);
    // Decides whether a key is written. Without `before`, or when the file lacks the key, it
    // always is. Otherwise it is written only when its value differs from what this process read,
    // so a key that another process changed and this one did not stays as the other wrote it.
    auto written = [&](const Key& k) {
        if (!before || !ini.HasKey(kSection, k.name)) return true;
        return std::visit([&](auto member) { return s.*member != before->*member; }, k.member);
    };
    // A text that would break the file, or that its key does not take, refuses the whole save
    // before any key is written.
    for (const Key& k : kKeys)
        if (const auto* text = std::get_if<std::string Settings::*>(&k.member))
            if (written(k)) QUILL_RETURN_IF_ERROR(CheckText(k, s.**text));
    // The writes stop at the first failure, and the keys already written are not undone.
    for (const Key& k : kKeys) {
        if (!written(k)) continue;
        bool ok = std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(s.*member)>;
                // `s` is const here, so remove_cvref_t strips the const that decltype(s.*member)
                // carries; without it the bool and int branches would never match.
                if constexpr (std::is_same_v<T, bool>)
                    return ini.WriteBool(kSection, k.name, s.*member);
                else if constexpr (std::is_same_v<T, int>)
                    return ini.WriteInteger(kSection, k.name, s.*member);
                else
                    return ini.WriteString(kSection, k.name, s.*member);
            },
            k.member);
        if (!ok) return Status::Io("cannot write " + iniPath.string());
    }
    return Status::Ok();
}

// Scans bytes and refuses anything below 0x20 (tab and line breaks included), DEL 0x7F, and a 0xC2
// byte followed by one up to 0x9F, which is how UTF-8 writes the C1 controls U+0080 to U+009F. For
// example, "a\tb" is refused at i = 1.
Status CheckSettingText(std::string_view key, std::string_view value) {
    for (size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        const bool c1 =
            c == 0xC2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1)
            return Status::Invalid(std::string(key) +
                                   " cannot hold a line break or another control character");
    }
    return Status::Ok();
}

// Runs the real setter on a throwaway Settings whose dial-up flag is on, so DialupService or
// DisconnectAfterdownload can be checked on their own without being refused because dial-up is
// off.
Status CheckSettingValue(std::string_view key, std::string_view value) {
    const Key* k = FindKey(key);
    if (!k) return Status::NotFound("unknown setting " + std::string(key));
    Settings scratch;
    scratch.useDialupNetworking = true;
    return SetSettingByName(scratch, k->name, std::string(value));
}

void ApplyDialupRules(Settings& s) {
    if (s.useDialupNetworking) return;
    s.dialupService.clear();
    s.disconnectAfterDownload = false;
}

Status SetSettingByName(Settings& s, const std::string& key, const std::string& value) {
    std::string error;
    if (const Key* found = FindKey(key)) {
        const Key& k = *found;
        // Every change goes to the copy `changed`, and `s` is replaced only at the end, so any
        // refusal leaves it as it was.
        Settings changed = s;
        const bool set = std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(changed.*member)>;
                if constexpr (std::is_same_v<T, bool>) {
                    // Words are matched ignoring case and digits exactly: "ON" and "False" are
                    // taken, while "yes" and "2" are not.
                    if (value == "1" || IEquals(value, "true") || IEquals(value, "on")) {
                        changed.*member = true;
                    } else if (value == "0" || IEquals(value, "false") || IEquals(value, "off")) {
                        changed.*member = false;
                    } else {
                        error = std::string(k.name) + " takes 1 or 0";
                        return false;
                    }
                    return true;
                } else if constexpr (std::is_same_v<T, int>) {
                    long long v = 0;
                    // min == max marks a key with no range. For example, DnsTimeout "0" gives 0 <
                    // 1, so the error reads "DnsTimeout takes a whole number from 1 to 100".
                    if (!ParseInt(value, v) || (k.min != k.max && (v < k.min || v > k.max))) {
                        error = std::string(k.name) + " takes a whole number";
                        if (k.min != k.max)
                            error +=
                                " from " + std::to_string(k.min) + " to " + std::to_string(k.max);
                        return false;
                    }
                    changed.*member = static_cast<int>(v);
                    return true;
                } else {
                    if (Status text = CheckText(k, value); !text.ok()) {
                        error = text.message();
                        return false;
                    }
                    // The untrimmed value is kept; only the rule saw it trimmed.
                    changed.*member = value;
                    return true;
                }
            },
            k.member);
        if (!set) return Status::Invalid(error);
        // What only dial-up uses is refused while it is off, and cleared when it goes off.
        const bool dialupValue =
            (k.member == Member(&Settings::dialupService) && !changed.dialupService.empty()) ||
            (k.member == Member(&Settings::disconnectAfterDownload) &&
             changed.disconnectAfterDownload);
        // Variant equality compares both the alternative and the member pointer, so this picks out
        // only the two dial-up keys. Setting DialupService to a name while UseDialupNetworking is
        // 0 is refused. Setting UseDialupNetworking to 0 goes through, and ApplyDialupRules below
        // clears both keys.
        if (dialupValue && !changed.useDialupNetworking) {
            return Status::Invalid(std::string(k.name) +
                                   " applies only while UseDialupNetworking is 1");
        }
        ApplyDialupRules(changed);
        s = std::move(changed);
        return Status::Ok();
    }
    return Status::NotFound("unknown setting " + key);
}

// Booleans come out as "1" or "0" and integers in decimal, which are the forms SetSettingByName
// takes back.
std::vector<std::pair<std::string, std::string>> ListSettings(const Settings& s) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Key& k : kKeys) {
        std::string v = std::visit(
            [&](auto member) -> std::string {
                using T = std::remove_cvref_t<decltype(s.*member)>;
                if constexpr (std::is_same_v<T, bool>)
                    return s.*member ? "1" : "0";
                else if constexpr (std::is_same_v<T, int>)
                    return std::to_string(s.*member);
                else
                    return s.*member;
            },
            k.member);
        out.emplace_back(k.name, v);
    }
    return out;
}

}  // namespace quill::store
