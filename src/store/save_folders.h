// Where the save dialogs of grids, charts and maps start: the folder last used for that kind
// of file (remembered in quillorbit.ini, section "SaveFolders"), else the active site's report
// folder, else the workspace. A remembered folder that is gone no longer counts.
#pragma once

#include <filesystem>

namespace quill::store {

class Workspace;

enum class SavedFile { Grid, Chart, Map };

std::filesystem::path SaveStartFolder(const Workspace& ws, SavedFile kind);
// Remembers the folder of `file` for the next save of that kind; nothing for an empty path.
void RememberSaveFolder(const Workspace& ws, SavedFile kind, const std::filesystem::path& file);

}  // namespace quill::store
