// How the tools make an installed table: built beside its target and renamed over it, so that
// a failed run leaves no half table.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "store/schema.h"
#include "store/sqlite_db.h"

namespace quill::installdata {

// Creates `table` with `create` in <out>/.<name>.build/, lets `fill` write its rows in one
// transaction (a quill::Error it throws is a failure), compacts the file into one
// self-contained file and moves it into `out`. Every failure ends in `fail`.
inline void BuildTableBeside(const std::filesystem::path& out, store::Table table,
                             const std::function<Status(const std::filesystem::path&)>& create,
                             const std::function<void(store::Database&)>& fill,
                             void (*fail)(const std::string&)) {
    namespace fs = std::filesystem;
    const std::string name = store::Info(table).fileName;
    fs::path work = out / ("." + name + ".build");
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    if (ec) fail("cannot create " + work.string() + ": " + ec.message());
    Status created = create(work);
    if (!created.ok()) fail("cannot create the table: " + created.message());
    const fs::path file = work / name;

    auto db = store::Database::Open(file);
    if (!db.ok()) fail(db.status().message());
    {
        store::Transaction tx(*db);
        Status filled = CatchToStatus([&] { fill(*db); });
        if (!filled.ok()) fail(filled.message());
        Status committed = tx.Commit();
        if (!committed.ok()) fail(committed.message());
    }
    // The shipped file is one self-contained file, whatever journal the creator chose.
    Status compact = db->Exec("PRAGMA journal_mode=DELETE; VACUUM;");
    if (!compact.ok()) fail(compact.message());
    *db = store::Database();

    fs::rename(file, out / file.filename(), ec);
    if (ec) fail("cannot move " + name + " into " + out.string() + ": " + ec.message());
    fs::remove_all(work, ec);
}

}  // namespace quill::installdata
