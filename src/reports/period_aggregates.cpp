#include "reports/period_aggregates.h"

#include <cstdlib>
#include <iterator>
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
    int32_t IdOfText(std::string_view text) { return m_ids.Id(text); }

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

// Everything the aggregates gather in one pass: the dictionaries of the values they key by,
// and each aggregate's groups. Per-value tables are indexed by id + 1 (slot 0 holds the null
// value).
struct Pass {
    bool agentRobots = false;
    Dictionary users, domains, countries, files, types, dates, times, codes, referrers, platforms,
        browsers;
    std::vector<uint8_t> typeFlags, fileFlags, domainFlags;
    int32_t code200 = -2, code304 = -2, code404 = -2;  // ids once seen
    std::vector<CountSum> byDate, byTime, byCountry, byPage, byDownload, byNotFound, byType,
        byReferrer, byPlatform, byCode;
    PairMap<uint8_t> userCountries;  // the pairs seen (the value is unused)
    PairMap<uint8_t> sessions;       // (user, date) -> domain flags
    PairMap<CountSum> byPageCountry, byDownloadCountry;
    std::vector<FirstHit> entries, exits;  // per user
    std::vector<UserRow> userRows;
    // Browsers: hits and bytes per browser (slot 0: none), the sessions (visitor, date)
    // numbered from 1, and the pairs of browser and session seen.
    std::vector<CountSum> byBrowser;
    PairMap<int32_t> sessionNumbers;
    int32_t sessionCount = 0;
    PairMap<uint8_t> browserSessions;
    PeriodTotals totals;
};

// One hit as the aggregates read it: the ids of the values every hit has looked up, and what
// its type, file and code say. Values only some aggregates need are looked up by them (`st`).
struct HitView {
    const Statement& st;
    Bytes bytes;
    int32_t user, country, file, type, date, code;
    uint8_t typeFlags, fileFlags;
    bool is200;
};

// The columns the pass reads, in this order.
constexpr const char* kHitColumns =
    "SELECT USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE, LOG_DATE, LOG_TIME,"
    " RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, PLATFORM, RECORD_NO, IS_ROBOT,"
    " BROWSER FROM LOG";
enum HitColumn {
    kUserCol,
    kDomainCol,
    kCountryCol,
    kFileCol,
    kTypeCol,
    kDateCol,
    kTimeCol,
    kCodeCol,
    kBytesCol,
    kIpCol,
    kReferrerCol,
    kPlatformCol,
    kRecordCol,
    kRobotCol,
    kBrowserCol
};

HitView ReadHit(Pass& p, const Statement& st) {
    HitView h{st, {}, -1, -1, -1, -1, -1, -1, 0, 0, false};
    if (int t = st.ColumnType(kBytesCol); t != kSqliteNull) {
        h.bytes.null = false;
        if (t == kSqliteInteger) {
            h.bytes.whole = st.Int64(kBytesCol);
        } else {
            h.bytes.real = true;
            h.bytes.value = st.Double(kBytesCol);
        }
    }
    h.user = p.users.Id(st, kUserCol);
    h.country = p.countries.Id(st, kCountryCol);
    h.file = p.files.Id(st, kFileCol);
    h.type = p.types.Id(st, kTypeCol);
    h.date = p.dates.Id(st, kDateCol);
    h.code = p.codes.Id(st, kCodeCol);
    if (h.type >= 0 && static_cast<size_t>(h.type) == p.typeFlags.size())
        p.typeFlags.push_back(TypeFlags(p.types.Text(h.type)));
    if (h.file >= 0 && static_cast<size_t>(h.file) == p.fileFlags.size())
        p.fileFlags.push_back(FileFlags(p.files.Text(h.file)));
    if (h.code >= 0) {
        std::string_view code = p.codes.Text(h.code);
        if (p.code200 == -2 && code == "200") p.code200 = h.code;
        if (p.code304 == -2 && code == "304") p.code304 = h.code;
        if (p.code404 == -2 && code == "404") p.code404 = h.code;
    }
    h.typeFlags =
        h.type < 0 ? uint8_t(kEntryPage | kHtmlPage) : p.typeFlags[static_cast<size_t>(h.type)];
    h.fileFlags = h.file < 0 ? 0 : p.fileFlags[static_cast<size_t>(h.file)];
    h.is200 = h.code >= 0 && h.code == p.code200;
    return h;
}

bool ExeOrZip(const HitView& h) {
    return h.type >= 0 && (h.typeFlags & kExeZip);
}

// Keeps the hit as the visitor's first page-like hit of `best` when it comes before the one
// kept: by date, then by time (the latest first with `latestTime`), then by record. Nulls sort
// first, as in SQLite.
void KeepFirstHit(Pass& p, const HitView& h, std::vector<FirstHit>& best, bool latestTime) {
    if (h.user < 0 || p.users.Text(h.user).empty() || !(h.typeFlags & kEntryPage)) return;
    const int32_t time = p.times.Id(h.st, kTimeCol);
    const int64_t record = h.st.Int64(kRecordCol);
    auto compare = [](const Dictionary& d, int32_t a, int32_t b) {
        if (a == b) return 0;
        if (a < 0 || b < 0) return a < 0 ? -1 : 1;
        int c = d.Text(a).compare(d.Text(b));
        return c < 0 ? -1 : c > 0;
    };
    FirstHit& b = Slot(best, h.user);
    if (b.set) {
        int c = compare(p.dates, h.date, b.date);
        if (c == 0)
            c = latestTime ? -compare(p.times, time, b.time) : compare(p.times, time, b.time);
        if (c == 0) c = record < b.record ? -1 : 1;
        if (c >= 0) return;
    }
    b = FirstHit{true, h.date, time, h.file, record};
}

// Counts the hit under its value of a column that only some aggregates read.
void CountColumn(std::vector<CountSum>& slots, Dictionary& dict, const HitView& h, int col) {
    const int32_t id = dict.Id(h.st, col);
    Slot(slots, id).Add(id >= 0, h.bytes);
}

// The page of each visitor's kept hit.
void WriteFirstPages(Writer& w, const std::vector<FirstHit>& best, const Dictionary& files) {
    for (const FirstHit& hit : best)
        if (hit.set) w.Text(files.Value(hit.file)).Row();
}

// One row per value that occurred (slot 0 is the null value, present when it occurred): the
// value, its count and, `withSum`, its bytes.
void WriteValues(Writer& w, const std::vector<CountSum>& slots, const Dictionary& dict,
                 bool withSum) {
    for (size_t i = 0; i < slots.size(); ++i) {
        const CountSum& cs = slots[i];
        if (cs.rows == 0) continue;
        w.Text(dict.Value(static_cast<int32_t>(i) - 1)).Int(cs.count);
        if (withSum) w.Total(cs.sum);
        w.Row();
    }
}

// One row per pair of values: both values, the count and the bytes.
void WritePairs(Writer& w, const PairMap<CountSum>& map, const Dictionary& a, const Dictionary& b) {
    map.ForEach([&](uint64_t key, const CountSum& cs) {
        w.Text(a.Value(First(key))).Text(b.Value(Second(key))).Int(cs.count).Total(cs.sum).Row();
    });
}

void WriteHours(Pass& p, Writer& w) {
    // The leading whole number of "HH:MM:SS" is the hour (as CAST(LOG_TIME AS INTEGER)).
    std::unordered_map<int64_t, CountSum> perHour;
    for (size_t i = 1; i < p.byTime.size(); ++i) {
        const CountSum& cs = p.byTime[i];
        if (cs.rows == 0) continue;
        CountSum& h = perHour[std::strtoll(
            std::string(p.times.Text(static_cast<int32_t>(i) - 1)).c_str(), nullptr, 10)];
        h.rows += cs.rows;
        h.count += cs.count;
        h.sum.whole += cs.sum.whole;
        h.sum.real += cs.sum.real;
        h.sum.any |= cs.sum.any;
        h.sum.isReal |= cs.sum.isReal;
    }
    for (const auto& [hour, cs] : perHour) w.Int(hour).Int(cs.count).Total(cs.sum).Row();
    if (!p.byTime.empty() && p.byTime[0].rows > 0) w.Null().Int(0).Total(p.byTime[0].sum).Row();
}

void WriteSessions(Pass& p, Writer& w) {
    std::unordered_map<int32_t, int64_t> perDate;
    p.sessions.ForEach([&](uint64_t key, uint8_t flags) {
        ++perDate[Second(key)];
        p.totals.unknownSessions += (flags & kUnknown) != 0;
        p.totals.domesticSessions += (flags & kDomestic) != 0;
        p.totals.foreignSessions += (flags & kForeign) != 0;
    });
    p.totals.sessions = static_cast<int64_t>(p.sessions.size());
    for (const auto& [date, n] : perDate) w.Text(p.dates.Value(date)).Int(n).Row();
}

void WriteUsers(Pass& p, Writer& w) {
    for (size_t i = 0; i < p.userRows.size(); ++i) {
        const UserRow& u = p.userRows[i];
        if (!u.seen) continue;
        w.Text(p.users.Value(static_cast<int32_t>(i) - 1))
            .Int(u.count)
            .Total(u.sum)
            .Int(u.robotHits)
            .Text(p.files.Value(u.file))
            .Text(p.types.Value(u.type))
            .Row();
    }
}

void AddUser(Pass& p, const HitView& h) {
    UserRow& u = Slot(p.userRows, h.user);
    if (!u.seen) {
        u.seen = true;
        u.file = h.file;
        u.type = h.type;
    }
    u.count += h.user >= 0;
    u.sum.Add(h.bytes);
    if (((h.fileFlags & kRobot) && h.st.ColumnType(kIpCol) != kSqliteNull &&
         h.st.Int64(kIpCol) == 0) ||
        (p.agentRobots && h.st.Int64(kRobotCol) == 1))
        ++u.robotHits;
}

void AddSession(Pass& p, const HitView& h) {
    int32_t domain = p.domains.Id(h.st, kDomainCol);
    if (domain >= 0 && static_cast<size_t>(domain) == p.domainFlags.size())
        p.domainFlags.push_back(DomainFlags(p.domains.Text(domain)));
    p.sessions[Pair(h.user, h.date)] |= domain < 0 ? 0 : p.domainFlags[static_cast<size_t>(domain)];
}

// As the grouped statement counts them: an empty browser and none are one group; a session is
// a visitor (none counts as the empty name) on a date (hits without a date are in none).
void AddBrowser(Pass& p, const HitView& h) {
    int32_t browser = p.browsers.Id(h.st, kBrowserCol);
    if (browser >= 0 && p.browsers.Text(browser).empty()) browser = -1;
    Slot(p.byBrowser, browser).Add(true, h.bytes);
    if (h.date < 0) return;
    const int32_t user = h.user >= 0 ? h.user : p.users.IdOfText("");
    int32_t& session = p.sessionNumbers[Pair(user, h.date)];
    if (session == 0) session = ++p.sessionCount;
    p.browserSessions[Pair(browser, session)] = 1;
}

void WriteBrowsers(Pass& p, Writer& w) {
    std::vector<int64_t> sessions(p.byBrowser.size());
    p.browserSessions.ForEach([&](uint64_t key, uint8_t) { ++Slot(sessions, First(key)); });
    for (size_t i = 0; i < p.byBrowser.size(); ++i) {
        const CountSum& cs = p.byBrowser[i];
        if (cs.rows == 0) continue;
        const std::optional<std::string> name = p.browsers.Value(static_cast<int32_t>(i) - 1);
        w.Text(name ? *name : std::string("(not classified)"))
            .Int(cs.rows)
            .Int(sessions[i])
            .Total(cs.sum)
            .Row();
    }
}

// An aggregate: its TEMP table's columns, what it takes from each hit of the period and how
// it writes its rows once all are read.
struct AggregateRow {
    Aggregate id;
    const char* columns;
    void (*add)(Pass&, const HitView&);
    void (*write)(Pass&, Writer&);
};

// One row per aggregate, in the order of the Aggregate enumeration.
constexpr AggregateRow kAggregates[] = {
    {Aggregate::Date, "d, hits, bw",
     [](Pass& p, const HitView& h) { Slot(p.byDate, h.date).Add(h.date >= 0, h.bytes); },
     [](Pass& p, Writer& w) { WriteValues(w, p.byDate, p.dates, true); }},
    {Aggregate::Hour, "h, hits, bw",
     [](Pass& p, const HitView& h) { CountColumn(p.byTime, p.times, h, kTimeCol); }, WriteHours},
    {Aggregate::Country, "c, hits, bw",
     [](Pass& p, const HitView& h) { Slot(p.byCountry, h.country).Add(h.country >= 0, h.bytes); },
     [](Pass& p, Writer& w) { WriteValues(w, p.byCountry, p.countries, true); }},
    {Aggregate::UserCountry, "u, c",
     [](Pass& p, const HitView& h) { p.userCountries[Pair(h.user, h.country)] = 1; },
     [](Pass& p, Writer& w) {
         p.userCountries.ForEach([&](uint64_t key, uint8_t) {
             w.Text(p.users.Value(First(key))).Text(p.countries.Value(Second(key))).Row();
         });
     }},
    {Aggregate::Session, "d, sessions", AddSession, WriteSessions},
    {Aggregate::Page, "f, hits, bw",
     [](Pass& p, const HitView& h) {
         if (h.code >= 0 && (h.code == p.code200 || h.code == p.code304) &&
             (h.typeFlags & kHtmlPage))
             Slot(p.byPage, h.file).Add(h.file >= 0, h.bytes);
     },
     [](Pass& p, Writer& w) { WriteValues(w, p.byPage, p.files, true); }},
    {Aggregate::PageCountry, "f, c, hits, bw",
     [](Pass& p, const HitView& h) {
         if (h.fileFlags & kHtmLike)
             p.byPageCountry[Pair(h.file, h.country)].Add(h.country >= 0, h.bytes);
     },
     [](Pass& p, Writer& w) { WritePairs(w, p.byPageCountry, p.files, p.countries); }},
    {Aggregate::Download, "f, n, bw",
     [](Pass& p, const HitView& h) {
         if (h.is200 && ExeOrZip(h) && !h.bytes.null)
             Slot(p.byDownload, h.file).Add(h.file >= 0, h.bytes);
     },
     [](Pass& p, Writer& w) { WriteValues(w, p.byDownload, p.files, true); }},
    {Aggregate::DownloadCountry, "f, c, n, bw",
     [](Pass& p, const HitView& h) {
         if (h.is200 && ExeOrZip(h))
             p.byDownloadCountry[Pair(h.file, h.country)].Add(h.country >= 0, h.bytes);
     },
     [](Pass& p, Writer& w) { WritePairs(w, p.byDownloadCountry, p.files, p.countries); }},
    {Aggregate::FileType, "t, hits, bw",
     [](Pass& p, const HitView& h) {
         if (h.is200 && h.type >= 0 && (h.typeFlags & kNonEmpty))
             Slot(p.byType, h.type).Add(true, h.bytes);
     },
     [](Pass& p, Writer& w) { WriteValues(w, p.byType, p.types, true); }},
    {Aggregate::Referrer, "r, hits, bw",
     [](Pass& p, const HitView& h) { CountColumn(p.byReferrer, p.referrers, h, kReferrerCol); },
     [](Pass& p, Writer& w) { WriteValues(w, p.byReferrer, p.referrers, true); }},
    {Aggregate::Entry, "Page",
     [](Pass& p, const HitView& h) { KeepFirstHit(p, h, p.entries, false); },
     [](Pass& p, Writer& w) { WriteFirstPages(w, p.entries, p.files); }},
    {Aggregate::Exit, "Page", [](Pass& p, const HitView& h) { KeepFirstHit(p, h, p.exits, true); },
     [](Pass& p, Writer& w) { WriteFirstPages(w, p.exits, p.files); }},
    {Aggregate::User, "u, hits, bw, robotHits, f, t", AddUser, WriteUsers},
    {Aggregate::Platform, "p, hits",
     [](Pass& p, const HitView& h) { CountColumn(p.byPlatform, p.platforms, h, kPlatformCol); },
     [](Pass& p, Writer& w) { WriteValues(w, p.byPlatform, p.platforms, false); }},
    {Aggregate::Code, "code, hits",
     [](Pass& p, const HitView& h) {
         if (h.code >= 0) Slot(p.byCode, h.code).Add(true, h.bytes);
     },
     [](Pass& p, Writer& w) { WriteValues(w, p.byCode, p.codes, false); }},
    {Aggregate::NotFound, "f, hits",
     [](Pass& p, const HitView& h) {
         if (h.code >= 0 && h.code == p.code404)
             Slot(p.byNotFound, h.file).Add(h.file >= 0, h.bytes);
     },
     [](Pass& p, Writer& w) { WriteValues(w, p.byNotFound, p.files, false); }},
    {Aggregate::Browser, "b, hits, sessions, bw", AddBrowser, WriteBrowsers},
};
static_assert(std::size(kAggregates) == kAggregateCount);

constexpr bool InEnumOrder() {
    for (size_t i = 0; i < kAggregateCount; ++i)
        if (Bit(kAggregates[i].id) != i) return false;
    return true;
}
static_assert(InEnumOrder(), "kAggregates lists the aggregates in the enumeration's order");

}  // namespace

Status FillPeriodAggregates(Database& db, const Date& from, const Date& to, bool scanWholeTable,
                            const AggregateSet& wanted, PeriodTotals& totals,
                            const std::function<void(int)>& percent, bool agentRobots) {
    std::vector<const AggregateRow*> chosen;
    for (const AggregateRow& row : kAggregates)
        if (wanted.test(Bit(row.id))) chosen.push_back(&row);

    Pass pass;
    pass.agentRobots = agentRobots;
    Sum bandwidth;
    int64_t hits = 0;
    try {
        int64_t expected = 0;
        if (percent) {
            Statement count =
                db.MustPrepare("SELECT COUNT(*) FROM LOG WHERE LOG_DATE BETWEEN ? AND ?");
            count.Bind(1, from.ToString()).Bind(2, to.ToString());
            expected = count.Step() ? count.Int64(0) : 0;
            percent(0);
        }
        Statement st =
            db.MustPrepare(std::string(kHitColumns) + (scanWholeTable ? " NOT INDEXED" : "") +
                           " WHERE LOG_DATE BETWEEN ? AND ?");
        st.Bind(1, from.ToString()).Bind(2, to.ToString());
        while (st.Step()) {
            ++hits;
            if (percent && expected > 0 && hits % 65536 == 0)
                percent(static_cast<int>(hits * 100 / expected));
            const HitView hit = ReadHit(pass, st);
            bandwidth.Add(hit.bytes);
            for (const AggregateRow* row : chosen) row->add(pass, hit);
        }
        if (percent) percent(100);
    } catch (const Error& e) {
        return e.status();
    }

    pass.totals.hits = hits;
    pass.totals.bandwidth =
        bandwidth.isReal
            ? static_cast<int64_t>(static_cast<double>(bandwidth.whole) + bandwidth.real)
            : bandwidth.whole;

    store::Transaction tx(db);
    QUILL_RETURN_IF_ERROR(tx.status());
    try {
        for (const AggregateRow* row : chosen) {
            Writer w(db, std::string(AggregateName(row->id)), row->columns);
            QUILL_RETURN_IF_ERROR(w.status());
            row->write(pass, w);
        }
    } catch (const Error& e) {
        return e.status();
    }
    totals = pass.totals;
    return tx.Commit();
}

}  // namespace quill::reports
