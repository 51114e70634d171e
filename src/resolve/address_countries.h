// Gives the hits a site already holds the countries of the country-by-address database, as
// an import with CountryByAddress on would have stored them: address hits get the country of
// their address, hits already rewritten with a host name get the country of the address the
// DNS cache names for them (when all its addresses agree). Hits the database does not know
// keep what they have.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "store/country_database.h"
#include "store/sqlite_db.h"

namespace quill::resolve {

struct AddressCountrySummary {
    int64_t visitors = 0;     // distinct addresses and cached names looked at
    int64_t known = 0;        // … the database gave a country the countries table knows
    int64_t hitsUpdated = 0;  // hits whose country changed
    bool cancelled = false;
};

// In batches committed every few seconds (what was done stays after Cancel or a failure),
// under the site's writer lock. Cancel through progress.Cancel().
// REQUIRES: `db` has LOG (log_db) and DNS (dns_db) attached, and no transaction open.
Result<AddressCountrySummary> ApplyCountryDatabase(store::Database& db,
                                                   const store::CountryDatabase& database,
                                                   const std::vector<std::string>& countryCodes,
                                                   const std::vector<std::string>& countryNames,
                                                   Progress& progress);

}  // namespace quill::resolve
