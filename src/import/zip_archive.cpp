/*
 * Opens the archive read-only with libzip and walks its entries by index, copying each file member
 * through one 64 KiB buffer into a ".part" file beside its target and renaming that into place.
 * Directory entries and names that SafeFileName reduces to nothing are skipped. The first failure
 * ends the call, and `files` keeps the members extracted before it.
 */
#include "import/zip_archive.h"

#include <zip.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/paths.h"

namespace quill::import {

namespace {

struct ArchiveCloser {
    // zip_discard closes the archive without writing anything back to it.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct MemberCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

Status UnzipLogArchive(const std::filesystem::path& archive, const std::filesystem::path& destDir,
                       std::vector<std::filesystem::path>& files) {
    int err = 0;
    std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open(archive.c_str(), ZIP_RDONLY, &err));
    if (!zip) {
        zip_error_t ze;
        // zip_open gives only an error code, so a zip_error_t is built from it to get the message
        // text and is released afterwards.
        zip_error_init_with_code(&ze, err);
        Status s = Status::Io("cannot read the archive " + archive.string() + ": " +
                              zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return s;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    std::vector<char> buf(1 << 16);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name)
            return Status::Io("cannot read member " + std::to_string(i) + " of " +
                              archive.string());
        std::string stored = st.name;
        if (!stored.empty() && (stored.back() == '/' || stored.back() == '\\'))
            continue;  // a directory
        // The reduced name used inside destDir; an empty result means nothing usable is left of
        // the stored path.
        const std::string name = SafeFileName(stored);
        if (name.empty()) continue;
        const std::filesystem::path target = destDir / name;
        std::unique_ptr<zip_file_t, MemberCloser> member(
            zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0));
        if (!member)
            return Status::Io("cannot open member " + stored + ": " + zip_strerror(zip.get()));
        // Write beside the target and rename, so a failed extraction leaves no half file.
        const std::filesystem::path part = target.string() + ".part";
        std::FILE* out = std::fopen(part.c_str(), "wb");
        if (!out) return Status::Io("cannot write " + part.string());
        bool ok = true;
        zip_int64_t n;
        // zip_fread returns 0 at the member's end and a negative count on failure, which the check
        // after the loop catches.
        while ((n = zip_fread(member.get(), buf.data(), buf.size())) > 0) {
            if (std::fwrite(buf.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
                ok = false;
                break;
            }
        }
        if (n < 0) ok = false;
        // fclose is checked because buffered data is written out there and can fail.
        if (std::fclose(out) != 0) ok = false;
        std::error_code ec;
        // The rename runs only when the whole member was written; on any failure the ".part" file
        // is removed before returning.
        if (ok) std::filesystem::rename(part, target, ec);
        if (!ok || ec) {
            std::filesystem::remove(part, ec);
            return Status::Io("cannot extract member " + stored + " of " + archive.string());
        }
        files.push_back(target);
    }
    return Status::Ok();
}

}  // namespace quill::import
