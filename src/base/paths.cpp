/*
 * Small filesystem helpers that report failure as false instead of throwing, by using the
 * error_code overloads, plus a cleaner for file names taken from archives or users.
 */
#include "base/paths.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace quill {

bool ForceDirectories(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Success is judged by the end state, so a directory that already exists counts as made.
    return fs::is_directory(dir, ec);
}

bool FileExists(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool DirectoryExists(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

std::string SafeFileName(const std::string& name) {
    // Both separators count: archives made on Windows use backslashes.
    size_t cut = name.find_last_of("/\\");
    // Example: "C:\dir\x.txt" keeps "x.txt", and "C:x.txt", which has a drive but no separator,
    // loses its "C:" below.
    std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    // Drive prefixes ("C:") and control characters have no place in a file name here.
    if (base.size() >= 2 && base[1] == ':') base = base.substr(2);
    std::string clean;
    for (char c : base) {
        if (static_cast<unsigned char>(c) < 0x20) continue;
        clean += c;
    }
    // An empty result means no usable name remains, and callers must check for it.
    if (clean == "." || clean == "..") return {};
    return clean;
}

bool ReadFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool WriteFile(const fs::path& p, const std::string& data) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << data;
    return static_cast<bool>(out);
}

}  // namespace quill
