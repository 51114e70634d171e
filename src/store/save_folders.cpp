/*
 * Keeps one start folder per kind of saved file under the section SaveFolders in the workspace's
 * settings file. SaveStartFolder reads it and falls back to the site's report folder, then the
 * workspace root. RememberSaveFolder writes it after a save.
 */
#include "store/save_folders.h"

#include "base/ini_file.h"
#include "store/workspace.h"

namespace quill::store {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "SaveFolders";

// The switch names each enumerator; "Other" is reached only by a value outside them.
const char* KeyOf(SavedFile kind) {
    switch (kind) {
        case SavedFile::Grid:
            return "Grid";
        case SavedFile::Chart:
            return "Chart";
        case SavedFile::Map:
            return "Map";
    }
    return "Other";
}

}  // namespace

fs::path SaveStartFolder(const Workspace& ws, SavedFile kind) {
    std::error_code ec;
    const fs::path remembered = IniFile(ws.SettingsPath()).ReadString(kSection, KeyOf(kind), "");
    // A remembered path that is now missing, or that is not a directory, falls through.
    if (!remembered.empty() && fs::is_directory(remembered, ec)) return remembered;
    if (ws.HasActiveSite()) {
        const fs::path site = ws.SiteHtmlDir(ws.active().name);
        // The report folder is created so the dialog can open it. Errors land in ec, and
        // is_directory decides.
        fs::create_directories(site, ec);
        if (fs::is_directory(site, ec)) return site;
    }
    return ws.Root();
}

void RememberSaveFolder(const Workspace& ws, SavedFile kind, const fs::path& file) {
    // A bare file name has no parent folder to remember. The write's result is ignored.
    if (file.empty() || !file.has_parent_path()) return;
    const std::string folder = file.parent_path().string();
    // A folder name that would break its line in the file is not remembered.
    if (folder.find_first_of("\r\n") != std::string::npos) return;
    (void)IniFile(ws.SettingsPath()).WriteString(kSection, KeyOf(kind), folder);
}

}  // namespace quill::store
