#include "reports/report_zip.h"

#include <zip.h>

#include <set>

namespace quill::reports {

namespace fs = std::filesystem;

Result<int> ZipFiles(const std::vector<fs::path>& files, const fs::path& archive) {
    int error = 0;
    // libzip writes a temporary file and renames it over `archive` at zip_close, and reads
    // the sources only then: an old archive among the files is read whole before it goes.
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        Status s = Status::Io("cannot create " + archive.string() + ": " + zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return s;
    }
    auto fail = [&](const std::string& what) {
        Status s = Status::Io(what + ": " + zip_strerror(zip));
        zip_discard(zip);
        return s;
    };
    std::set<std::string> names;
    int added = 0;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        // Two files of one name cannot both live at the top of an archive.
        if (!names.insert(name).second) continue;
        zip_source_t* source = zip_source_file(zip, file.c_str(), 0, -1);
        if (!source) return fail("cannot read " + file.string());
        const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return fail("cannot add " + name);
        }
        if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0)
            return fail("cannot compress " + name);
        ++added;
    }
    if (zip_close(zip) != 0) return fail("cannot write " + archive.string());
    return added;
}

}  // namespace quill::reports
