#include "reports/period_aggregates.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/strings.h"
#include "base/text_ids.h"

namespace quill::reports {

namespace {

using store::Database;
using store::Statement;

constexpr int kSqliteInteger = 1;
constexpr int kSqliteNull = 5;

const char* const kNames[] = {
    "date",        "hour",     "country",         "usercountry", "session",  "page",
    "pagecountry", "download", "downloadcountry", "filetype",    "referrer", "entry",
    "exit",        "user",     "platform",        "code",        "notfound"};

// The BYTES_TRANSFERRED of one hit.
struct Bytes {
    bool null = true;
    bool real = false;
    int64_t whole = 0;
    double value = 0;
};

// SUM() of the bytes: null until a value comes, whole unless a real number was added.
struct Sum {
    int64_t whole = 0;
    double real = 0;
    bool any = false;
    bool isReal = false;
    void Add(const Bytes& b) {
        if (b.null) return;
        any = true;
        if (b.real) {
            real += b.value;
            isReal = true;
        } else {
            whole += b.whole;
        }
    }
};

struct CountSum {
    int64_t rows = 0;   // hits in the group
    int64_t count = 0;  // non-null values of the counted column
    Sum sum;
    void Add(bool counted, const Bytes& b) {
        ++rows;
        count += counted;
        sum.Add(b);
    }
};

// The distinct values of one column, numbered from 0 in order of appearance; a null is -1.
// Aggregates are then kept per number (a vector) or per pair of numbers.
class Dictionary {
public:
    int32_t Id(const Statement& st, int col) {
        if (st.ColumnType(col) == kSqliteNull) return -1;
        return m_ids.Id(st.TextView(col));
    }
    std::optional<std::string> Value(int32_t id) const {
        return id < 0 ? std::nullopt : std::optional<std::string>(m_ids.Text(id));
    }
    std::string_view Text(int32_t id) const { return m_ids.Text(id); }

private:
    TextIds m_ids;
};

// A hash map from a pair of ids (Pair) to a value, open addressing in two flat arrays: the
// pass looks up one or more pairs per hit, and a node-based map allocated for each new pair.
template <typename V>
class PairMap {
public:
    PairMap() : m_keys(1024, kEmpty), m_values(1024) {}
    V& operator[](uint64_t key) {
        size_t mask = m_keys.size() - 1;
        for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
            if (m_keys[i] == key) return m_values[i];
            if (m_keys[i] == kEmpty) {
                if ((m_size + 1) * 2 > m_keys.size()) {
                    Grow();
                    return (*this)[key];
                }
                ++m_size;
                m_keys[i] = key;
                return m_values[i];
            }
        }
    }
    size_t size() const { return m_size; }
    template <typename F>
    void ForEach(F&& f) const {
        for (size_t i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] != kEmpty) f(m_keys[i], m_values[i]);
    }

private:
    // No pair of ids is all ones (ids are below 2^31).
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    static size_t Hash(uint64_t key) {
        key ^= key >> 29;
        key *= 0xbf58476d1ce4e5b9ULL;
        return static_cast<size_t>(key ^ (key >> 32));
    }
    void Grow() {
        std::vector<uint64_t> keys(m_keys.size() * 2, kEmpty);
        std::vector<V> values(m_keys.size() * 2);
        keys.swap(m_keys);
        values.swap(m_values);
        const size_t mask = m_keys.size() - 1;
        for (size_t j = 0; j < keys.size(); ++j) {
            if (keys[j] == kEmpty) continue;
            size_t i = Hash(keys[j]) & mask;
            while (m_keys[i] != kEmpty) i = (i + 1) & mask;
            m_keys[i] = keys[j];
            m_values[i] = std::move(values[j]);
        }
    }
    std::vector<uint64_t> m_keys;
    std::vector<V> m_values;
    size_t m_size = 0;
};

// Per-value tables indexed by id + 1 (slot 0 holds the null value).
template <typename T>
T& Slot(std::vector<T>& v, int32_t id) {
    size_t i = static_cast<size_t>(id + 1);
    if (i >= v.size()) v.resize(i + 1);
    return v[i];
}

uint64_t Pair(int32_t a, int32_t b) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(a + 1)) << 32) |
           static_cast<uint32_t>(b + 1);
}
int32_t First(uint64_t key) {
    return static_cast<int32_t>(key >> 32) - 1;
}
int32_t Second(uint64_t key) {
    return static_cast<int32_t>(key & 0xffffffffu) - 1;
}

bool In(const std::string& lower, std::initializer_list<const char*> set) {
    for (const char* s : set)
        if (lower == s) return true;
    return false;
}

// What the walks and filters need to know of a file type, a file name and a domain.
enum TypeFlag : uint8_t {
    kEntryPage = 1,  // entry and exit walks: .htm .asp .html .shtml .exe .zip or empty
    kHtmlPage = 2,   // page section: .htm .html .shtml or empty
    kExeZip = 4,
    kNonEmpty = 8,
    kSingleHitPage = 16,  // .htm .html .asp .shtml
};
uint8_t TypeFlags(std::string_view type) {
    std::string t = ToLower(type);
    uint8_t f = 0;
    if (t.empty() || In(t, {".htm", ".asp", ".html", ".shtml", ".exe", ".zip"})) f |= kEntryPage;
    if (t.empty() || In(t, {".htm", ".html", ".shtml"})) f |= kHtmlPage;
    if (In(t, {".exe", ".zip"})) f |= kExeZip;
    if (!type.empty()) f |= kNonEmpty;
    if (In(t, {".htm", ".html", ".asp", ".shtml"})) f |= kSingleHitPage;
    return f;
}
enum FileFlag : uint8_t { kHtmLike = 1, kRobot = 2 };
uint8_t FileFlags(std::string_view file) {
    std::string f = ToLower(file);
    uint8_t flags = 0;
    // LIKE '%.%htm%': a dot with "htm" somewhere after it.
    size_t dot = f.find('.');
    if (dot != std::string::npos && f.find("htm", dot + 1) != std::string::npos) flags |= kHtmLike;
    if (f.find("robot") != std::string::npos) flags |= kRobot;
    return flags;
}
enum DomainFlag : uint8_t { kUnknown = 1, kDomestic = 2, kForeign = 4 };
uint8_t DomainFlags(std::string_view domain) {
    std::string d = ToLower(domain);
    bool domestic = In(d, {"com", "net", "edu", "gov", "org", "mil"});
    return static_cast<uint8_t>((domain == "??" ? kUnknown : 0) | (domestic ? kDomestic : 0) |
                                (!domestic && d != "??" ? kForeign : 0));
}

// A visitor's first page-like hit in the walk's order.
struct FirstHit {
    bool set = false;
    int32_t date = -1, time = -1, file = -1;
    int64_t record = 0;
};

struct UserRow {
    bool seen = false;
    int64_t count = 0;
    Sum sum;
    int64_t robotHits = 0;
    int32_t file = -1, type = -1;
};

class Writer {
public:
    Writer(Database& db, const std::string& name, const std::string& columns) {
        m_status = db.Exec("DROP TABLE IF EXISTS temp.rpt_" + name);
        if (m_status.ok())
            m_status = db.Exec("CREATE TEMP TABLE rpt_" + name + " (" + columns + ")");
        if (!m_status.ok()) return;
        size_t n = Split(columns, ',').size();
        std::string marks;
        for (size_t i = 0; i < n; ++i) marks += i ? ", ?" : "?";
        Result<Statement> st =
            db.Prepare("INSERT INTO temp.rpt_" + name + " VALUES (" + marks + ")");
        if (st)
            m_insert = std::move(*st);
        else
            m_status = st.status();
    }
    Status status() const { return m_status; }
    Writer& Text(const std::optional<std::string>& v) {
        if (v)
            m_insert.Bind(++m_col, *v);
        else
            m_insert.BindNull(++m_col);
        return *this;
    }
    Writer& Int(int64_t v) {
        m_insert.Bind(++m_col, v);
        return *this;
    }
    Writer& Null() {
        m_insert.BindNull(++m_col);
        return *this;
    }
    Writer& Total(const Sum& s) {
        ++m_col;
        if (!s.any)
            m_insert.BindNull(m_col);
        else if (s.isReal)
            m_insert.Bind(m_col, static_cast<double>(s.whole) + s.real);
        else
            m_insert.Bind(m_col, s.whole);
        return *this;
    }
    void Row() {
        m_insert.Run();
        m_insert.Reset();
        m_col = 0;
    }

private:
    Status m_status;
    Statement m_insert;
    int m_col = 0;
};

}  // namespace

const char* const* AggregateNames(size_t& count) {
    count = sizeof kNames / sizeof kNames[0];
    return kNames;
}

Status FillPeriodAggregates(Database& db, const Date& from, const Date& to, bool scanWholeTable,
                            const std::set<std::string>& wanted, PeriodTotals& totals,
                            const std::function<void(int)>& percent, bool agentRobots) {
    auto want = [&](const char* name) { return wanted.count(name) > 0; };
    const bool wDate = want("date"), wHour = want("hour"), wCountry = want("country"),
               wUserCountry = want("usercountry"), wSession = want("session"), wPage = want("page"),
               wPageCountry = want("pagecountry"), wDownload = want("download"),
               wDownloadCountry = want("downloadcountry"), wFileType = want("filetype"),
               wReferrer = want("referrer"), wEntry = want("entry"), wExit = want("exit"),
               wUser = want("user"), wPlatform = want("platform"), wCode = want("code"),
               wNotFound = want("notfound");

    Dictionary users, domains, countries, files, types, dates, times, codes, referrers, platforms;
    std::vector<uint8_t> typeFlags, fileFlags, domainFlags;
    // Per value (id + 1): date, time, country, file (page, download, not found), type,
    // referrer, platform, code.
    std::vector<CountSum> byDate, byTime, byCountry, byPage, byDownload, byNotFound, byType,
        byReferrer, byPlatform, byCode;
    PairMap<uint8_t> userCountries;  // the pairs seen (the value is unused)
    PairMap<uint8_t> sessions;       // (user, date) -> domain flags
    PairMap<CountSum> byPageCountry, byDownloadCountry;
    std::vector<FirstHit> entries, exits;  // per user
    std::vector<UserRow> userRows;

    Sum bandwidth;
    int64_t hits = 0;
    int32_t code200 = -2, code304 = -2, code404 = -2;  // ids once seen
    try {
        int64_t expected = 0;
        if (percent) {
            Statement count =
                db.MustPrepare("SELECT COUNT(*) FROM LOG WHERE LOG_DATE BETWEEN ? AND ?");
            count.Bind(1, from.ToString()).Bind(2, to.ToString());
            expected = count.Step() ? count.Int64(0) : 0;
            percent(0);
        }
        Statement st = db.MustPrepare(std::string("SELECT USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, "
                                                  "FILE_NAME, FILE_TYPE, LOG_DATE, LOG_TIME,"
                                                  " RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, "
                                                  "REFERRER, PLATFORM, RECORD_NO, IS_ROBOT "
                                                  "FROM LOG") +
                                      (scanWholeTable ? " NOT INDEXED" : "") +
                                      " WHERE LOG_DATE BETWEEN ? AND ?");
        st.Bind(1, from.ToString()).Bind(2, to.ToString());
        while (st.Step()) {
            ++hits;
            if (percent && expected > 0 && hits % 65536 == 0)
                percent(static_cast<int>(hits * 100 / expected));
            Bytes bytes;
            if (int t = st.ColumnType(8); t != kSqliteNull) {
                bytes.null = false;
                if (t == kSqliteInteger) {
                    bytes.whole = st.Int64(8);
                } else {
                    bytes.real = true;
                    bytes.value = st.Double(8);
                }
            }
            bandwidth.Add(bytes);

            const int32_t user = users.Id(st, 0), country = countries.Id(st, 2),
                          file = files.Id(st, 3), type = types.Id(st, 4), date = dates.Id(st, 5),
                          code = codes.Id(st, 7);
            if (type >= 0 && static_cast<size_t>(type) == typeFlags.size())
                typeFlags.push_back(TypeFlags(types.Text(type)));
            if (file >= 0 && static_cast<size_t>(file) == fileFlags.size())
                fileFlags.push_back(FileFlags(files.Text(file)));
            if (code >= 0 && code200 == -2 && codes.Text(code) == "200") code200 = code;
            if (code >= 0 && code304 == -2 && codes.Text(code) == "304") code304 = code;
            if (code >= 0 && code404 == -2 && codes.Text(code) == "404") code404 = code;
            const uint8_t tf =
                type < 0 ? uint8_t(kEntryPage | kHtmlPage) : typeFlags[static_cast<size_t>(type)];
            const uint8_t ff = file < 0 ? 0 : fileFlags[static_cast<size_t>(file)];
            const bool is200 = code >= 0 && code == code200;

            if (wDate) Slot(byDate, date).Add(date >= 0, bytes);
            if (wHour) {
                int32_t time = times.Id(st, 6);
                Slot(byTime, time).Add(time >= 0, bytes);
            }
            if (wCountry) Slot(byCountry, country).Add(country >= 0, bytes);
            if (wUserCountry) userCountries[Pair(user, country)] = 1;
            if (wSession) {
                int32_t domain = domains.Id(st, 1);
                if (domain >= 0 && static_cast<size_t>(domain) == domainFlags.size())
                    domainFlags.push_back(DomainFlags(domains.Text(domain)));
                sessions[Pair(user, date)] |=
                    domain < 0 ? 0 : domainFlags[static_cast<size_t>(domain)];
            }
            if (wPage && code >= 0 && (code == code200 || code == code304) && (tf & kHtmlPage))
                Slot(byPage, file).Add(file >= 0, bytes);
            if (wPageCountry && (ff & kHtmLike))
                byPageCountry[Pair(file, country)].Add(country >= 0, bytes);
            const bool exeOrZip = type >= 0 && (tf & kExeZip);
            if (wDownload && is200 && exeOrZip && !bytes.null)
                Slot(byDownload, file).Add(file >= 0, bytes);
            if (wDownloadCountry && is200 && exeOrZip)
                byDownloadCountry[Pair(file, country)].Add(country >= 0, bytes);
            if (wFileType && is200 && type >= 0 && (tf & kNonEmpty))
                Slot(byType, type).Add(true, bytes);
            if (wReferrer) {
                int32_t referrer = referrers.Id(st, 10);
                Slot(byReferrer, referrer).Add(referrer >= 0, bytes);
            }
            if (wPlatform) {
                int32_t platform = platforms.Id(st, 11);
                Slot(byPlatform, platform).Add(platform >= 0, bytes);
            }
            if (wCode && code >= 0) Slot(byCode, code).Add(true, bytes);
            if (wNotFound && code >= 0 && code == code404)
                Slot(byNotFound, file).Add(file >= 0, bytes);

            if ((wEntry || wExit) && user >= 0 && !users.Text(user).empty() && (tf & kEntryPage)) {
                const int32_t time = times.Id(st, 6);
                const int64_t record = st.Int64(12);
                // Nulls sort first, as in SQLite.
                auto compare = [](const Dictionary& d, int32_t a, int32_t b) {
                    if (a == b) return 0;
                    if (a < 0 || b < 0) return a < 0 ? -1 : 1;
                    int c = d.Text(a).compare(d.Text(b));
                    return c < 0 ? -1 : c > 0;
                };
                auto keep = [&](std::vector<FirstHit>& best, bool latestTime) {
                    FirstHit& b = Slot(best, user);
                    if (b.set) {
                        int c = compare(dates, date, b.date);
                        if (c == 0)
                            c = latestTime ? -compare(times, time, b.time)
                                           : compare(times, time, b.time);
                        if (c == 0) c = record < b.record ? -1 : 1;
                        if (c >= 0) return;
                    }
                    b = FirstHit{true, date, time, file, record};
                };
                if (wEntry) keep(entries, false);
                if (wExit) keep(exits, true);
            }
            if (wUser) {
                UserRow& u = Slot(userRows, user);
                if (!u.seen) {
                    u.seen = true;
                    u.file = file;
                    u.type = type;
                }
                u.count += user >= 0;
                u.sum.Add(bytes);
                if (((ff & kRobot) && st.ColumnType(9) != kSqliteNull && st.Int64(9) == 0) ||
                    (agentRobots && st.Int64(13) == 1))
                    ++u.robotHits;
            }
        }
        if (percent) percent(100);
    } catch (const Error& e) {
        return e.status();
    }

    totals = PeriodTotals{};
    totals.hits = hits;
    totals.bandwidth =
        bandwidth.isReal
            ? static_cast<int64_t>(static_cast<double>(bandwidth.whole) + bandwidth.real)
            : bandwidth.whole;

    store::Transaction tx(db);
    QUILL_RETURN_IF_ERROR(tx.status());
    try {
        // One row per value that occurred (slot 0 is the null value, present when it occurred).
        auto perValue = [&](const char* name, const std::string& columns,
                            const std::vector<CountSum>& slots, const Dictionary& dict,
                            bool withSum) -> Status {
            Writer w(db, name, columns);
            QUILL_RETURN_IF_ERROR(w.status());
            for (size_t i = 0; i < slots.size(); ++i) {
                const CountSum& cs = slots[i];
                if (cs.rows == 0) continue;
                w.Text(dict.Value(static_cast<int32_t>(i) - 1)).Int(cs.count);
                if (withSum) w.Total(cs.sum);
                w.Row();
            }
            return Status::Ok();
        };
        auto pairs = [&](const char* name, const std::string& columns, const PairMap<CountSum>& map,
                         const Dictionary& a, const Dictionary& b) -> Status {
            Writer w(db, name, columns);
            QUILL_RETURN_IF_ERROR(w.status());
            map.ForEach([&](uint64_t key, const CountSum& cs) {
                w.Text(a.Value(First(key)))
                    .Text(b.Value(Second(key)))
                    .Int(cs.count)
                    .Total(cs.sum)
                    .Row();
            });
            return Status::Ok();
        };
        if (wDate) QUILL_RETURN_IF_ERROR(perValue("date", "d, hits, bw", byDate, dates, true));
        if (wHour) {
            // The leading whole number of "HH:MM:SS" is the hour (as CAST(LOG_TIME AS INTEGER)).
            std::unordered_map<int64_t, CountSum> perHour;
            CountSum nullHour;
            bool anyNull = false;
            for (size_t i = 0; i < byTime.size(); ++i) {
                const CountSum& cs = byTime[i];
                if (cs.rows == 0) continue;
                if (i == 0) {
                    if (cs.rows > 0) {
                        nullHour = cs;
                        anyNull = true;
                    }
                    continue;
                }
                CountSum& h = perHour[std::strtoll(
                    std::string(times.Text(static_cast<int32_t>(i) - 1)).c_str(), nullptr, 10)];
                h.rows += cs.rows;
                h.count += cs.count;
                h.sum.whole += cs.sum.whole;
                h.sum.real += cs.sum.real;
                h.sum.any |= cs.sum.any;
                h.sum.isReal |= cs.sum.isReal;
            }
            Writer w(db, "hour", "h, hits, bw");
            QUILL_RETURN_IF_ERROR(w.status());
            for (const auto& [hour, cs] : perHour) w.Int(hour).Int(cs.count).Total(cs.sum).Row();
            if (anyNull) w.Null().Int(0).Total(nullHour.sum).Row();
        }
        if (wCountry)
            QUILL_RETURN_IF_ERROR(perValue("country", "c, hits, bw", byCountry, countries, true));
        if (wUserCountry) {
            Writer w(db, "usercountry", "u, c");
            QUILL_RETURN_IF_ERROR(w.status());
            userCountries.ForEach([&](uint64_t key, uint8_t) {
                w.Text(users.Value(First(key))).Text(countries.Value(Second(key))).Row();
            });
        }
        if (wSession) {
            std::unordered_map<int32_t, int64_t> perDate;
            sessions.ForEach([&](uint64_t key, uint8_t flags) {
                ++perDate[Second(key)];
                totals.unknownSessions += (flags & kUnknown) != 0;
                totals.domesticSessions += (flags & kDomestic) != 0;
                totals.foreignSessions += (flags & kForeign) != 0;
            });
            totals.sessions = static_cast<int64_t>(sessions.size());
            Writer w(db, "session", "d, sessions");
            QUILL_RETURN_IF_ERROR(w.status());
            for (const auto& [date, n] : perDate) w.Text(dates.Value(date)).Int(n).Row();
        }
        if (wPage) QUILL_RETURN_IF_ERROR(perValue("page", "f, hits, bw", byPage, files, true));
        if (wPageCountry)
            QUILL_RETURN_IF_ERROR(
                pairs("pagecountry", "f, c, hits, bw", byPageCountry, files, countries));
        if (wDownload)
            QUILL_RETURN_IF_ERROR(perValue("download", "f, n, bw", byDownload, files, true));
        if (wDownloadCountry)
            QUILL_RETURN_IF_ERROR(
                pairs("downloadcountry", "f, c, n, bw", byDownloadCountry, files, countries));
        if (wFileType)
            QUILL_RETURN_IF_ERROR(perValue("filetype", "t, hits, bw", byType, types, true));
        if (wReferrer)
            QUILL_RETURN_IF_ERROR(perValue("referrer", "r, hits, bw", byReferrer, referrers, true));
        if (wPlatform)
            QUILL_RETURN_IF_ERROR(perValue("platform", "p, hits", byPlatform, platforms, false));
        if (wCode) QUILL_RETURN_IF_ERROR(perValue("code", "code, hits", byCode, codes, false));
        if (wNotFound)
            QUILL_RETURN_IF_ERROR(perValue("notfound", "f, hits", byNotFound, files, false));
        for (auto [name, best, on] :
             {std::tuple{"entry", &entries, wEntry}, std::tuple{"exit", &exits, wExit}}) {
            if (!on) continue;
            Writer w(db, name, "Page");
            QUILL_RETURN_IF_ERROR(w.status());
            for (const FirstHit& hit : *best)
                if (hit.set) w.Text(files.Value(hit.file)).Row();
        }
        if (wUser) {
            Writer w(db, "user", "u, hits, bw, robotHits, f, t");
            QUILL_RETURN_IF_ERROR(w.status());
            for (size_t i = 0; i < userRows.size(); ++i) {
                const UserRow& u = userRows[i];
                if (!u.seen) continue;
                w.Text(users.Value(static_cast<int32_t>(i) - 1))
                    .Int(u.count)
                    .Total(u.sum)
                    .Int(u.robotHits)
                    .Text(files.Value(u.file))
                    .Text(types.Value(u.type))
                    .Row();
            }
        }
    } catch (const Error& e) {
        return e.status();
    }
    return tx.Commit();
}

}  // namespace quill::reports
