// File-system helpers for the workspace layout.
#pragma once

#include <filesystem>
#include <string>

namespace quill {

namespace fs = std::filesystem;

// Creates the directory and its parents; true when it exists afterwards.
bool ForceDirectories(const fs::path& dir);
bool FileExists(const fs::path& p);
bool DirectoryExists(const fs::path& p);
// Reduces a name from outside (zip member, remote listing) to a plain file name:
// no directory parts, no "..", no absolute path. Empty when nothing usable is left.
std::string SafeFileName(const std::string& name);
// Reads a whole file; empty string and false when it cannot be read.
bool ReadFile(const fs::path& p, std::string& out);
bool WriteFile(const fs::path& p, const std::string& data);

}  // namespace quill
