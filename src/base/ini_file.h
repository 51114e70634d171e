// INI files with the semantics of the Windows private-profile functions: sections and keys
// compare without letter case, a missing file, section or key gives the caller's default,
// and writing one key rewrites the file keeping every other section, key and comment.
// Each write goes to disk at once (through a temporary file and a rename), and is made under
// an exclusive lock of the file (flock on "<file>.lock") after reading the file again: keys
// that another process wrote meanwhile are kept.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quill {

class IniFile {
public:
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return m_path; }
    // Reads the file again (another object may have written it).
    void Reload();

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def = {}) const;
    long long ReadInteger(const std::string& section, const std::string& key, long long def) const;
    // "1"/"0", also "true"/"false"; anything else, or a missing key, gives def.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    bool HasKey(const std::string& section, const std::string& key) const;
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(const std::string& section) const;

    // Each returns false when the file could not be written, and writes nothing (returning
    // false) for a section, key or value that holds a CR, LF or NUL.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, long long value);
    bool WriteBool(const std::string& section, const std::string& key, bool value);
    bool DeleteKey(const std::string& section, const std::string& key);
    bool EraseSection(const std::string& section);

private:
    struct Line {
        std::string text;  // the line as it stands in the file
        std::string key;   // empty for comments, blanks and section headers
        std::string value;
    };
    struct Section {
        std::string name;  // empty for lines before the first header
        std::vector<Line> lines;
    };
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;
    const Line* FindKey(const std::string& section, const std::string& key) const;
    bool Save() const;
    void SetValue(const std::string& section, const std::string& key, const std::string& value);
    // Locks the file for one change: re-reads it, applies `change`, writes it.
    template <typename F>
    bool Change(F&& change);

    std::filesystem::path m_path;
    std::vector<Section> m_sections;
};

}  // namespace quill
