/*
 * Keeps an INI file in memory as sections of raw lines, with each key line also split into key and
 * value, so a rewrite reproduces comments and layout. Reload rebuilds this copy from disk, with
 * section 0 holding the lines before the first header. The read methods search it without regard
 * to letter case. Every write goes through Change: it takes the lock file, rereads the file,
 * applies one edit and has Save write a temporary file that is renamed over the original.
 */
#include "base/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "base/strings.h"

namespace quill {

IniFile::IniFile(std::filesystem::path path) : m_path(std::move(path)) {
    Reload();
}

void IniFile::Reload() {
    m_sections.clear();
    // Section 0 always exists, even for a missing file, so lines before any header have a place
    // and name lookups can start at 1.
    m_sections.push_back(Section{});
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return;
    std::string raw;
    while (std::getline(in, raw)) {
        // A CR left by CR LF endings is cut before trimming and storing, so Save writes LF endings
        // only.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string t = Trim(raw);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            m_sections.push_back(Section{Trim(t.substr(1, t.size() - 2)), {}});
            continue;
        }
        // The raw text is kept for Save; key and value stay empty for blank lines, ';' comments
        // and lines without '='.
        Line line{raw, {}, {}};
        size_t eq = raw.find('=');
        if (!t.empty() && t[0] != ';' && eq != std::string::npos) {
            line.key = Trim(raw.substr(0, eq));
            line.value = Trim(raw.substr(eq + 1));
            // Private-profile reads drop one pair of surrounding quotes.
            if (line.value.size() >= 2 &&
                ((line.value.front() == '"' && line.value.back() == '"') ||
                 (line.value.front() == '\'' && line.value.back() == '\'')))
                line.value = line.value.substr(1, line.value.size() - 2);
        }
        m_sections.back().lines.push_back(std::move(line));
    }
}

IniFile::Section* IniFile::FindSection(const std::string& name) {
    // Starting at 1 keeps the unnamed leading section out of name lookups; when a header appears
    // twice, the first one wins.
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (IEquals(m_sections[i].name, name)) return &m_sections[i];
    return nullptr;
}

const IniFile::Section* IniFile::FindSection(const std::string& name) const {
    // Shares the search with the non-const overload, which changes nothing.
    return const_cast<IniFile*>(this)->FindSection(name);
}

const IniFile::Line* IniFile::FindKey(const std::string& section, const std::string& key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    for (const Line& l : s->lines)
        if (!l.key.empty() && IEquals(l.key, key)) return &l;
    return nullptr;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    const Line* l = FindKey(section, key);
    return l ? l->value : def;
}

long long IniFile::ReadInteger(const std::string& section, const std::string& key,
                               long long def) const {
    const Line* l = FindKey(section, key);
    long long v = 0;
    if (!l || !ParseInt(l->value, v)) return def;
    return v;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    const Line* l = FindKey(section, key);
    if (!l) return def;
    long long v = 0;
    // Any integer counts, so "2" reads as true, while "yes" matches nothing and gives def.
    if (ParseInt(l->value, v)) return v != 0;
    if (IEquals(l->value, "true")) return true;
    if (IEquals(l->value, "false")) return false;
    return def;
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
    return FindKey(section, key) != nullptr;
}

std::vector<std::string> IniFile::SectionNames() const {
    std::vector<std::string> names;
    for (size_t i = 1; i < m_sections.size(); ++i) names.push_back(m_sections[i].name);
    return names;
}

std::vector<std::string> IniFile::KeyNames(const std::string& section) const {
    std::vector<std::string> names;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (!l.key.empty()) names.push_back(l.key);
    return names;
}

namespace {

// Held while one process re-reads, changes and writes an INI file. The lock lives in a file
// of its own: the INI file is replaced by a rename, which a lock on it would not survive.
class FileChangeLock {
public:
    explicit FileChangeLock(const std::filesystem::path& path) {
        std::filesystem::path lock = path;
        lock += ".lock";
        // O_CLOEXEC keeps the lock descriptor out of child processes; mode 0600 applies only when
        // the file is created.
        m_fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // Without a lock file (a read-only folder) the write fails on its own further on.
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FileChangeLock() {
        // Closing the descriptor releases the flock.
        if (m_fd >= 0) ::close(m_fd);
    }
    FileChangeLock(const FileChangeLock&) = delete;
    FileChangeLock& operator=(const FileChangeLock&) = delete;

private:
    int m_fd = -1;
};

}  // namespace

template <typename F>
bool IniFile::Change(F&& change) {
    // Reloading under the lock picks up what other processes wrote, and the edit is applied to
    // that fresh copy, so unsaved in-memory changes are dropped.
    FileChangeLock lock(m_path);
    Reload();
    change();
    return Save();
}

bool IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    // A line break would end the line and start a key or a section of its own; the callers'
    // rules refuse such values first, this keeps the file whole if one slips through.
    const std::string_view breaks("\r\n\0", 3);
    for (const std::string* text : {&section, &key, &value})
        if (text->find_first_of(breaks) != std::string::npos) return false;
    return Change([&] { SetValue(section, key, value); });
}

void IniFile::SetValue(const std::string& section, const std::string& key,
                       const std::string& value) {
    Section* s = FindSection(section);
    if (!s) {
        // A new section is appended after all the others, at the end of the file.
        m_sections.push_back(Section{section, {}});
        s = &m_sections.back();
    }
    Line* target = nullptr;
    for (Line& l : s->lines)
        if (!l.key.empty() && IEquals(l.key, key)) target = &l;
    if (target) {
        target->value = value;
        // The line is rebuilt as key=value, so any spacing or quotes it had are lost.
        target->text = target->key + "=" + value;
    } else {
        // New keys go after the section's last key, before trailing blank lines.
        size_t pos = s->lines.size();
        while (pos > 0 && Trim(s->lines[pos - 1].text).empty()) --pos;
        s->lines.insert(s->lines.begin() + static_cast<long>(pos),
                        Line{key + "=" + value, key, value});
    }
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key) {
    // With nothing to delete and no file on disk, succeed without creating one.
    if (!HasKey(section, key) && !std::filesystem::exists(m_path)) return true;
    return Change([&] {
        if (Section* s = FindSection(section))
            std::erase_if(s->lines,
                          [&](const Line& l) { return !l.key.empty() && IEquals(l.key, key); });
    });
}

bool IniFile::EraseSection(const std::string& section) {
    // Without a file there is no section to erase; only the first section with that name is
    // removed.
    if (!std::filesystem::exists(m_path)) return true;
    return Change([&] {
        for (size_t i = 1; i < m_sections.size(); ++i) {
            if (IEquals(m_sections[i].name, section)) {
                m_sections.erase(m_sections.begin() + static_cast<long>(i));
                return;
            }
        }
    });
}

bool IniFile::Save() const {
    std::string out;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const Section& s = m_sections[i];
        // Section 0 gets no header line.
        if (i > 0) out += "[" + s.name + "]\n";
        for (const Line& l : s.lines) out += l.text + "\n";
    }
    std::filesystem::path tmp = m_path;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f << out;
        if (!f) return false;
    }
    std::error_code ec;
    // The rename replaces the file in one step, so readers see either the old content or the new,
    // never half of it.
    std::filesystem::rename(tmp, m_path, ec);
    return !ec;
}

}  // namespace quill
