/*
 * Gives hits already stored the countries of the country-by-address database. It first collects
 * every distinct visitor, meaning each address still stored as such and each name in the DNS
 * cache, and labels it with the database's domain. It then maps each label to a country through
 * the countries tables and rewrites the matching LOG rows. All of this runs under the site's
 * classification write lock, in one transaction that is committed again at progress checkpoints
 * once two seconds have passed. Work already done survives a cancel or a failure.
 */
#include "resolve/address_countries.h"

#include <chrono>
#include <map>

#include "resolve/host_rules.h"
#include "store/site_lock.h"

namespace quill::resolve {

namespace {

using Clock = std::chrono::steady_clock;
// Time is checked only at the progress checkpoints (every 256 visitors), so commits are at least
// this far apart, not exactly.
constexpr auto kCommitEvery = std::chrono::seconds(2);

// One distinct USER_NAME; isAddress picks the hits the update touches (IS_IPADDRESS 1 or 0), so an
// address text and an equal name never update each other's rows.
struct Visitor {
    std::string userName;
    bool isAddress = false;
    std::string domain;  // from the database; "" where it does not know the visitor
};

// The hits' visitors: the addresses still stored as such, and the cached names, each with
// the database's label. A name whose addresses lie in different countries gets none.
std::vector<Visitor> LoadVisitors(store::Database& db, const store::CountryDatabase& database) {
    std::vector<Visitor> out;
    auto addresses =
        db.MustPrepare("SELECT USER_NAME FROM log_db.LOG WHERE IS_IPADDRESS = 1 GROUP BY 1");
    while (addresses.Step()) {
        Visitor v{addresses.Text(0), true, {}};
        v.domain = database.DomainOf(v.userName);
        out.push_back(std::move(v));
    }
    std::map<std::string, std::string> names;  // name -> label, "" when unknown or in doubt
    auto cached = db.MustPrepare(
        "SELECT IP_ADDRESS, HOST_NAME FROM dns_db.DNS WHERE HOST_NAME <> ?1 ORDER BY 2");
    cached.Bind(1, kNotResolved);
    while (cached.Step()) {
        const std::string domain = database.DomainOf(cached.TextView(0));
        // The first address of a name sets its label; any later address with another label clears
        // it, and "" then never matches again. Addresses in A, A, B give "A", "A", then "".
        auto [it, added] = names.emplace(cached.Text(1), domain);
        if (!added && it->second != domain) it->second.clear();
    }
    // Names left with "" are still listed and counted as visitors, but end up with the unknown
    // country and are not updated.
    for (auto& [name, domain] : names) out.push_back({name, false, std::move(domain)});
    return out;
}

}  // namespace

Result<AddressCountrySummary> ApplyCountryDatabase(store::Database& db,
                                                   const store::CountryDatabase& database,
                                                   const std::vector<std::string>& countryCodes,
                                                   const std::vector<std::string>& countryNames,
                                                   Progress& progress) {
    Result<store::SiteWriteLock> lock =
        store::SiteWriteLock::AcquireFor(db, store::SiteWriter::Classification, &progress);
    if (!lock) return lock.status();
    AddressCountrySummary summary;
    std::vector<Visitor> visitors;
    try {
        progress.SetCaption("Reading the visitors");
        visitors = LoadVisitors(db, database);
    } catch (const Error& e) {
        return e.status();
    }
    summary.visitors = static_cast<int64_t>(visitors.size());
    progress.SetCaption("Countries by address");

    store::Transaction tx(db);
    QUILL_RETURN_IF_ERROR(tx.status());
    Status failure;
    try {
        // The IS NOT tests skip rows that already hold both values (NULLs included), so
        // db.Changes() counts only hits whose country actually changed.
        auto update = db.MustPrepare(
            "UPDATE log_db.LOG SET DOMAIN_COUNTRY = ?3, COUNTRY_NAME = ?4 WHERE USER_NAME = ?1 "
            "AND IS_IPADDRESS = ?2 AND (DOMAIN_COUNTRY IS NOT ?3 OR COUNTRY_NAME IS NOT ?4)");
        auto lastCommit = Clock::now();
        for (size_t i = 0; i < visitors.size(); ++i) {
            if (progress.Cancelled()) {
                summary.cancelled = true;
                break;
            }
            const Visitor& v = visitors[i];
            // A visitor with no label is unknown at once, without consulting the countries tables.
            const std::string country = v.domain.empty()
                                            ? std::string(kUnknownCountry)
                                            : CountryOfDomain(v.domain, countryCodes, countryNames);
            // Unknown visitors are not written, so their hits keep what they have.
            if (country != kUnknownCountry) {
                ++summary.known;
                update.Reset();
                update.Bind(1, v.userName)
                    .Bind(2, v.isAddress ? 1 : 0)
                    .Bind(3, v.domain)
                    .Bind(4, country)
                    .Run();
                summary.hitsUpdated += db.Changes();
            }
            // With 1000 visitors the progress moves at 256, 512, 768 and 1000; the last visitor
            // always reports 100%.
            if ((i + 1) % 256 == 0 || i + 1 == visitors.size()) {
                progress.SetCount(static_cast<int64_t>(i + 1), summary.visitors);
                progress.SetPercent(static_cast<int>((i + 1) * 100 / visitors.size()));
                if (Clock::now() - lastCommit >= kCommitEvery) {
                    // Resets the update so that no statement is still mid-step when the
                    // transaction commits.
                    update.Reset();
                    // Thrown so that a commit failure takes the same path as a failed update.
                    if (Status s = tx.CommitAndContinue(); !s.ok()) throw Error(s);
                    lastCommit = Clock::now();
                }
            }
        }
    } catch (const Error& e) {
        failure = e.status();
    }
    // What was done is kept, also after a cancel or a failure.
    Status committed = tx.Commit();
    // A failure in the loop outranks an error from the final commit.
    if (!failure.ok()) return failure;
    QUILL_RETURN_IF_ERROR(committed);
    return summary;
}

}  // namespace quill::resolve
