// A fresh workspace in a temporary folder, with a small installed countries table and query
// book so start-up finds what an installation ships.
#pragma once

#include <memory>

#include "store/workspace.h"
#include "support/temp_dir.h"

namespace quill::test {

class WorkspaceFixture {
public:
    WorkspaceFixture();
    ~WorkspaceFixture();
    // Starts (or restarts, after Shutdown) a Workspace on the folder.
    store::Workspace& Start();
    void Stop();
    store::Workspace& ws() { return *m_ws; }
    const std::filesystem::path& root() const { return m_dir.path(); }

private:
    TempDir m_dir;
    TempDir m_share;
    std::unique_ptr<store::Workspace> m_ws;
};

// Creates a site with defaults for the fields a test does not care about.
store::Site MakeSite(const std::string& name);

}  // namespace quill::test
