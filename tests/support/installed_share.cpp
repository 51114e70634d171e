/*
 * Builds the installation folder a test workspace reads at start-up, with both tables made by the
 * store's own schema code and the process environment pointed at it.
 */
#include "support/installed_share.h"

#include <cstdlib>
#include <string>

#include "store/schema.h"

namespace quill::test {

Status InstallShare(const std::filesystem::path& share, std::string_view countryRows) {
    const std::filesystem::path data = share / "Data";
    QUILL_RETURN_IF_ERROR(store::CreateCountriesTable(data));
    QUILL_RETURN_IF_ERROR(store::CreateQueriesTable(data));
    // The rows are pasted into the statement text, so they must be valid SQL value tuples.
    if (!countryRows.empty()) {
        Result<store::Database> countries = store::Database::Open(data / "countries.dat");
        if (!countries) return countries.status();
        QUILL_RETURN_IF_ERROR(
            countries->Exec("INSERT INTO countries VALUES " + std::string(countryRows)));
    }
    // Overwrite flag 1 replaces a share set by an earlier test, and the variable stays set for the
    // rest of the process.
    setenv("QUILLORBIT_SHARE", share.c_str(), 1);
    return Status::Ok();
}

}  // namespace quill::test
