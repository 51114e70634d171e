// Fills a site's LOG with synthetic hits for the report benchmark:
//   report_bench DATA_DIR ROWS DAYS
// DATA_DIR is the site data directory (log.dat is created when missing). The hits are spread
// evenly over DAYS days from 2024-01-01, with skewed visitors, pages and referrers so that
// the grouped sections see realistic numbers of distinct values.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "store/schema.h"
#include "store/sqlite_db.h"

using namespace quill;

namespace {

// Pairs a domain suffix with the country name stored for hosts under it.
struct Tld {
    const char* code;
    const char* country;
};
// Indexed by (visitor * 7) % 32. For example, visitor 5 gives 35 % 32 = 3, which is "edu".
const Tld kTlds[] = {{"com", "US Commercial"},
                     {"net", "Network"},
                     {"org", "Non-Profit Organization"},
                     {"edu", "US Educational"},
                     {"de", "Germany"},
                     {"fr", "France"},
                     {"uk", "United Kingdom"},
                     {"jp", "Japan"},
                     {"br", "Brazil"},
                     {"ca", "Canada"},
                     {"au", "Australia"},
                     {"it", "Italy"},
                     {"es", "Spain"},
                     {"nl", "Netherlands"},
                     {"se", "Sweden"},
                     {"ch", "Switzerland"},
                     {"pl", "Poland"},
                     {"in", "India"},
                     {"cn", "China"},
                     {"ru", "Russian Federation"},
                     {"mx", "Mexico"},
                     {"ar", "Argentina"},
                     {"za", "South Africa"},
                     {"kr", "Korea"},
                     {"be", "Belgium"},
                     {"at", "Austria"},
                     {"dk", "Denmark"},
                     {"fi", "Finland"},
                     {"no", "Norway"},
                     {"nz", "New Zealand"},
                     {"gov", "US Government"},
                     {"mil", "US Military"}};
// Picked with skewed(8), so earlier entries occur more often.
const char* const kPlatforms[] = {"Windows 10", "Windows 7", "MacOS",         "Linux",
                                  "iOS",        "Android",   "Other/Unknown", "Windows XP"};
// Picked with skewed(6), so the first engines dominate the search referrers.
const char* const kEngines[] = {"www.google.com", "www.bing.com",  "search.yahoo.com",
                                "duckduckgo.com", "www.google.de", "yandex.ru"};

}  // namespace

int main(int argc, char** argv) {
    // Exits with 2 on a usage error and with 1 on any later failure.
    if (argc < 4) {
        std::fprintf(stderr, "usage: report_bench DATA_DIR ROWS DAYS\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    // std::stoll and std::stoi throw on text that is not a number. With ROWS 0 the loop never
    // runs, so no division by zero can happen.
    const long long rows = std::stoll(argv[2]);
    const int days = std::stoi(argv[3]);
    auto start = std::chrono::steady_clock::now();
    std::filesystem::create_directories(dir);
    if (!store::CreateLogTable(dir).ok()) return 1;
    Result<store::Database> opened = store::Database::Open(dir / "log.dat");
    if (!opened) return 1;
    store::Database& db = *opened;
    // Turns off the rollback journal and the disk syncs to speed up the bulk insert.
    if (!db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF").ok()) return 1;

    // Indexes are dropped while filling and built again at the end (much faster).
    std::vector<std::string> indexes;
    {
        // Collects each LOG index's name and its CREATE statement. Indexes SQLite creates
        // automatically have NULL sql and are left alone.
        store::Statement st = db.MustPrepare(
            "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = "
            "'LOG' AND sql IS NOT NULL");
        std::vector<std::string> names;
        while (st.Step()) {
            names.push_back(st.Text(0));
            indexes.push_back(st.Text(1));
        }
        // The drops run only after the SELECT has finished stepping, so sqlite_master is not
        // changed while it is being read.
        for (const std::string& n : names)
            if (!db.Exec("DROP INDEX \"" + n + "\"").ok()) return 1;
    }

    // The fixed seed makes every run write the same rows.
    std::mt19937_64 rng(20240101);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // A product of three uniform draws clusters near zero, so low numbers are far more common. The
    // result lies in 0..n-1, with a mean near n/8; for example 30000 * 0.5 * 0.5 * 0.5 gives 3750.
    auto skewed = [&](int n) { return static_cast<int>(n * u(rng) * u(rng) * u(rng)); };
    const Date first = *Date::Parse("2024-01-01");

    // All rows go into one transaction, which is committed after the loop.
    store::Transaction tx(db);
    store::Statement insert = db.MustPrepare(
        "INSERT INTO LOG (USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE, LOG_DATE, "
        "LOG_TIME,"
        " RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, PLATFORM) VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?,?)");
    // Reused for the host name or IP address and for the time text.
    char buf[160];
    for (long long i = 0; i < rows; ++i) {
        const int visitor = skewed(30000);
        // Visitor numbers ending in 0, 1 or 2 become bare IP addresses.
        const bool isIp = visitor % 10 < 3;
        std::string user, domain, country;
        if (isIp) {
            std::snprintf(buf, sizeof buf, "10.%d.%d.%d", visitor / 65536 % 256,
                          visitor / 256 % 256, visitor % 256);
            user = buf;
            domain = "??";
            country = "[Unknown]";
        } else {
            // For example, visitor 5 gives host5.isp5.example.edu with domain "edu".
            const Tld& tld = kTlds[(visitor * 7) % (sizeof kTlds / sizeof kTlds[0])];
            std::snprintf(buf, sizeof buf, "host%d.isp%d.example.%s", visitor, visitor % 97,
                          tld.code);
            user = buf;
            domain = tld.code;
            country = tld.country;
        }
        const int page = skewed(3000);
        const double kind = u(rng);
        std::string file, type;
        // Shares: .html 30%, .gif 20%, .jpg 15%, .png 10%, .css/.js 10%, no type 5%, .zip/.exe 3%,
        // .txt 1%, .php/.asp 6%.
        if (kind < 0.30)
            type = ".html";
        else if (kind < 0.50)
            type = ".gif";
        else if (kind < 0.65)
            type = ".jpg";
        else if (kind < 0.75)
            type = ".png";
        else if (kind < 0.85)
            type = (page % 2) ? ".css" : ".js";
        else if (kind < 0.90)
            type = "";
        else if (kind < 0.93)
            type = (page % 2) ? ".zip" : ".exe";
        else if (kind < 0.94)
            type = ".txt";
        else
            type = (page % 2) ? ".php" : ".asp";
        // For example, page 123 with ".gif" gives /dir23/file123.gif. Without a type the path is
        // "/" when page % 5 == 0 and "/sectionN/" otherwise, and .txt always means /robots.txt.
        if (type.empty())
            file = page % 5 == 0 ? "/" : "/section" + std::to_string(page % 40) + "/";
        else if (type == ".txt")
            file = "/robots.txt";
        else
            file = "/dir" + std::to_string(page % 50) + "/file" + std::to_string(page) + type;

        const double c = u(rng);
        // Shares: 200 80%, 304 12%, 404 5%, and 206, 302 and 500 1% each.
        const char* code = c < 0.80   ? "200"
                           : c < 0.92 ? "304"
                           : c < 0.97 ? "404"
                           : c < 0.98 ? "206"
                           : c < 0.99 ? "302"
                                      : "500";
        // Only 200 responses carry bytes, from 0 up to just under 200000.
        const int64_t bytes =
            std::string(code) == "200" ? static_cast<int64_t>(u(rng) * 200000) : 0;

        const double r = u(rng);
        std::string referrer;
        // Referrers: 50% "-", 30% pages of the benchmark site, 10% search engines and 10% outside
        // sites.
        if (r < 0.5) {
            referrer = "-";
        } else if (r < 0.8) {
            referrer = "http://www.bench.example/dir" + std::to_string(skewed(50)) + "/file" +
                       std::to_string(skewed(3000)) + ".html";
        } else if (r < 0.9) {
            referrer = std::string("http://") + kEngines[skewed(6)] + "/search?q=term" +
                       std::to_string(skewed(20000));
        } else {
            referrer = "http://site" + std::to_string(skewed(5000)) + ".example.org/links.html";
        }

        // Integer division spreads the rows evenly over the days. With 1000 rows over 10 days, row
        // 250 gives 2500 / 1000 = 2, which is 2024-01-03.
        const Date date = first.AddDays(i * days / rows);
        // A second of the day from 0 to 86399; for example 3725 becomes "01:02:05".
        const int secs = static_cast<int>(u(rng) * 86400);
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);

        // The bind indexes follow the twelve placeholders in the order of the column list.
        insert.Bind(1, user).Bind(2, domain).Bind(3, country).Bind(4, file).Bind(5, type);
        insert.Bind(6, date.ToString())
            .Bind(7, std::string(buf))
            .Bind(8, code)
            .Bind(9, bytes)
            .Bind(10, isIp);
        insert.Bind(11, referrer).Bind(12, kPlatforms[skewed(8)]);
        // Reset makes the prepared statement ready for the next row, whose binds overwrite these.
        insert.Run();
        insert.Reset();
    }
    // Commits before rebuilding the indexes, so each index is built once over the full table.
    if (!tx.Commit().ok()) return 1;
    // Recreates each dropped index from its saved CREATE statement.
    for (const std::string& sql : indexes)
        if (!db.Exec(sql).ok()) return 1;
    // The time covers table creation, the fill and the index rebuild.
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld hits over %d days written to %s in %.1f s\n", rows, days,
                (dir / "log.dat").c_str(), seconds);
    return 0;
}
