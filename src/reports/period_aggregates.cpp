#include "reports/period_aggregates.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/strings.h"

namespace quill::reports {

namespace {

using store::Database;
using store::Statement;

constexpr int kSqliteInteger = 1;
constexpr int kSqliteFloat = 2;
constexpr int kSqliteNull = 5;

const char* const kNames[] = {
    "date",        "hour",     "country",         "usercountry", "session",  "page",
    "pagecountry", "download", "downloadcountry", "filetype",    "referrer", "entry",
    "exit",        "user",     "platform",        "code",        "notfound"};

// A column value as the grouping sees it: null or a text.
struct Text {
    bool null = true;
    std::string_view v;
};

// Grouping keys of one or more nullable texts, packed into one string.
std::string Key(std::initializer_list<Text> parts) {
    std::string key;
    for (const Text& t : parts) {
        if (t.null) {
            key += 'N';
            continue;
        }
        key += 'V';
        uint32_t n = static_cast<uint32_t>(t.v.size());
        key.append(reinterpret_cast<const char*>(&n), sizeof n);
        key.append(t.v);
    }
    return key;
}

std::vector<std::optional<std::string>> Unpack(const std::string& key) {
    std::vector<std::optional<std::string>> parts;
    size_t p = 0;
    while (p < key.size()) {
        if (key[p++] == 'N') {
            parts.emplace_back();
            continue;
        }
        uint32_t n = 0;
        std::memcpy(&n, key.data() + p, sizeof n);
        p += sizeof n;
        parts.emplace_back(key.substr(p, n));
        p += n;
    }
    return parts;
}

// SUM() of a column: null until a value comes, whole unless a real number was added.
struct Sum {
    int64_t whole = 0;
    double real = 0;
    bool any = false;
    bool isReal = false;
    void Add(const Statement& st, int col) {
        switch (st.ColumnType(col)) {
            case kSqliteNull:
                return;
            case kSqliteInteger:
                whole += st.Int64(col);
                break;
            default:
                real += st.Double(col);
                isReal = true;
        }
        any = true;
    }
};

struct CountSum {
    int64_t count = 0;  // non-null values of the counted column
    Sum sum;
};

// What the entry and exit walks keep of a visitor: the first page-like hit in their order.
struct FirstHit {
    Text date, time;  // views into `store`
    int64_t record = 0;
    std::string store;  // date, time and page
    std::optional<std::string> page;
};

struct UserRow {
    int64_t count = 0;
    Sum sum;
    int64_t robotHits = 0;
    std::optional<std::string> file, type;
};

struct SessionFlags {
    bool unknown = false, domestic = false, foreign = false;
};

bool In(const std::string& lower, std::initializer_list<const char*> set) {
    for (const char* s : set)
        if (lower == s) return true;
    return false;
}

// SQLite's CAST(text AS INTEGER): the leading whole number, 0 when there is none.
int64_t LeadingInteger(std::string_view text) {
    std::string s(text);
    return std::strtoll(s.c_str(), nullptr, 10);
}

// Nulls sort first, as in SQLite.
int Compare(const Text& a, const Text& b) {
    if (a.null || b.null) return a.null == b.null ? 0 : (a.null ? -1 : 1);
    int c = a.v.compare(b.v);
    return c < 0 ? -1 : c > 0;
}

class Writer {
public:
    Writer(Database& db, const std::string& name, const std::string& columns) : m_db(db) {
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
    Database& m_db;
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
                            const std::function<void(int)>& percent) {
    auto want = [&](const char* name) { return wanted.count(name) > 0; };
    const bool wDate = want("date"), wHour = want("hour"), wCountry = want("country"),
               wUserCountry = want("usercountry"), wSession = want("session"), wPage = want("page"),
               wPageCountry = want("pagecountry"), wDownload = want("download"),
               wDownloadCountry = want("downloadcountry"), wFileType = want("filetype"),
               wReferrer = want("referrer"), wEntry = want("entry"), wExit = want("exit"),
               wUser = want("user"), wPlatform = want("platform"), wCode = want("code"),
               wNotFound = want("notfound");

    std::unordered_map<std::string, CountSum> byDate, byHour, byCountry, byPage, byPageCountry,
        byDownload, byDownloadCountry, byFileType, byReferrer, byPlatform, byCode, byNotFound;
    std::unordered_set<std::string> userCountries;
    std::unordered_map<std::string, SessionFlags> sessions;
    std::unordered_map<std::string, FirstHit> entries, exits;
    std::unordered_map<std::string, UserRow> users;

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
        Statement st = db.MustPrepare(std::string("SELECT USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, "
                                                  "FILE_NAME, FILE_TYPE, LOG_DATE, LOG_TIME,"
                                                  " RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, "
                                                  "REFERRER, PLATFORM, RECORD_NO FROM LOG") +
                                      (scanWholeTable ? " NOT INDEXED" : "") +
                                      " WHERE LOG_DATE BETWEEN ? AND ?");
        st.Bind(1, from.ToString()).Bind(2, to.ToString());
        auto text = [&](int col) {
            Text t;
            if (st.ColumnType(col) != kSqliteNull) {
                t.null = false;
                t.v = st.TextView(col);
            }
            return t;
        };
        while (st.Step()) {
            ++hits;
            if (percent && expected > 0 && hits % 65536 == 0)
                percent(static_cast<int>(hits * 100 / expected));
            const Text user = text(0), domain = text(1), country = text(2), file = text(3),
                       type = text(4), date = text(5), time = text(6), code = text(7),
                       referrer = text(10), platform = text(11);
            bandwidth.Add(st, 8);
            const std::string lowerType = type.null ? std::string() : ToLower(type.v);
            const bool code200 = !code.null && code.v == "200";

            auto add = [&](std::unordered_map<std::string, CountSum>& map, const std::string& key,
                           bool counted) {
                CountSum& cs = map[key];
                cs.count += counted;
                cs.sum.Add(st, 8);
            };
            if (wDate) add(byDate, Key({date}), !date.null);
            if (wHour) {
                std::string k =
                    time.null ? std::string("N") : std::to_string(LeadingInteger(time.v));
                add(byHour, k, !time.null);
            }
            if (wCountry) add(byCountry, Key({country}), !country.null);
            if (wUserCountry) userCountries.insert(Key({user, country}));
            if (wSession) {
                SessionFlags& f = sessions[Key({user, date})];
                if (!domain.null) {
                    std::string d = ToLower(domain.v);
                    bool unknown = domain.v == "??";
                    bool domestic = In(d, {"com", "net", "edu", "gov", "org", "mil"});
                    f.unknown |= unknown;
                    f.domestic |= domestic;
                    f.foreign |= !domestic && d != "??";
                }
            }
            if (wPage && !code.null && (code.v == "200" || code.v == "304") &&
                (type.null || lowerType.empty() || In(lowerType, {".htm", ".html", ".shtml"})))
                add(byPage, Key({file}), !file.null);
            if (wPageCountry && !file.null) {
                // LIKE '%.%htm%' on the lower-cased name: a dot with "htm" somewhere after it.
                std::string lowerFile = ToLower(file.v);
                size_t dot = lowerFile.find('.');
                if (dot != std::string::npos && lowerFile.find("htm", dot + 1) != std::string::npos)
                    add(byPageCountry, Key({file, country}), !country.null);
            }
            const bool exeOrZip = !type.null && In(lowerType, {".exe", ".zip"});
            if (wDownload && code200 && exeOrZip && st.ColumnType(8) != kSqliteNull)
                add(byDownload, Key({file}), !file.null);
            if (wDownloadCountry && code200 && exeOrZip)
                add(byDownloadCountry, Key({file, country}), !country.null);
            if (wFileType && code200 && !type.null && !type.v.empty())
                add(byFileType, Key({type}), true);
            if (wReferrer) add(byReferrer, Key({referrer}), !referrer.null);
            if (wPlatform) add(byPlatform, Key({platform}), !platform.null);
            if (wCode && !code.null) add(byCode, Key({code}), true);
            if (wNotFound && !code.null && code.v == "404")
                add(byNotFound, Key({file}), !file.null);

            if ((wEntry || wExit) && !user.null && !user.v.empty() &&
                (type.null || lowerType.empty() ||
                 In(lowerType, {".htm", ".asp", ".html", ".shtml", ".exe", ".zip"}))) {
                const int64_t record = st.Int64(12);
                auto keep = [&](std::unordered_map<std::string, FirstHit>& map, bool latestTime) {
                    auto [it, added] = map.try_emplace(std::string(user.v));
                    FirstHit& best = it->second;
                    if (!added) {
                        int c = Compare(date, best.date);
                        if (c == 0)
                            c = latestTime ? -Compare(time, best.time) : Compare(time, best.time);
                        if (c == 0) c = record < best.record ? -1 : 1;
                        if (c >= 0) return;
                    }
                    best.store = std::string(date.v) + std::string(time.v);
                    best.date = {date.null, std::string_view(best.store).substr(0, date.v.size())};
                    best.time = {time.null, std::string_view(best.store).substr(date.v.size())};
                    best.record = record;
                    best.page =
                        file.null ? std::nullopt : std::optional<std::string>(std::string(file.v));
                };
                if (wEntry) keep(entries, false);
                if (wExit) keep(exits, true);
            }
            if (wUser) {
                auto [it, added] = users.try_emplace(Key({user}));
                UserRow& u = it->second;
                if (added) {
                    if (!file.null) u.file = std::string(file.v);
                    if (!type.null) u.type = std::string(type.v);
                }
                u.count += !user.null;
                u.sum.Add(st, 8);
                if (!file.null && st.ColumnType(9) != kSqliteNull && st.Int64(9) == 0 &&
                    ToLower(file.v).find("robot") != std::string::npos)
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
        auto countSums = [&](const char* name, const std::string& columns,
                             const std::unordered_map<std::string, CountSum>& map,
                             bool withSum) -> Status {
            Writer w(db, name, columns);
            QUILL_RETURN_IF_ERROR(w.status());
            for (const auto& [key, cs] : map) {
                for (const auto& part : Unpack(key)) w.Text(part);
                w.Int(cs.count);
                if (withSum) w.Total(cs.sum);
                w.Row();
            }
            return Status::Ok();
        };
        if (wDate) QUILL_RETURN_IF_ERROR(countSums("date", "d, hits, bw", byDate, true));
        if (wHour) {
            Writer w(db, "hour", "h, hits, bw");
            QUILL_RETURN_IF_ERROR(w.status());
            for (const auto& [key, cs] : byHour) {
                if (key == "N")
                    w.Text(std::nullopt);
                else
                    w.Int(std::stoll(key));
                w.Int(cs.count).Total(cs.sum).Row();
            }
        }
        if (wCountry) QUILL_RETURN_IF_ERROR(countSums("country", "c, hits, bw", byCountry, true));
        if (wUserCountry) {
            Writer w(db, "usercountry", "u, c");
            QUILL_RETURN_IF_ERROR(w.status());
            for (const std::string& key : userCountries) {
                for (const auto& part : Unpack(key)) w.Text(part);
                w.Row();
            }
        }
        if (wSession) {
            std::unordered_map<std::string, int64_t> perDate;
            for (const auto& [key, f] : sessions) {
                ++perDate[Unpack(key)[1].value_or("")];
                totals.unknownSessions += f.unknown;
                totals.domesticSessions += f.domestic;
                totals.foreignSessions += f.foreign;
            }
            totals.sessions = static_cast<int64_t>(sessions.size());
            Writer w(db, "session", "d, sessions");
            QUILL_RETURN_IF_ERROR(w.status());
            for (const auto& [d, n] : perDate) w.Text(d).Int(n).Row();
        }
        if (wPage) QUILL_RETURN_IF_ERROR(countSums("page", "f, hits, bw", byPage, true));
        if (wPageCountry)
            QUILL_RETURN_IF_ERROR(countSums("pagecountry", "f, c, hits, bw", byPageCountry, true));
        if (wDownload) QUILL_RETURN_IF_ERROR(countSums("download", "f, n, bw", byDownload, true));
        if (wDownloadCountry)
            QUILL_RETURN_IF_ERROR(
                countSums("downloadcountry", "f, c, n, bw", byDownloadCountry, true));
        if (wFileType)
            QUILL_RETURN_IF_ERROR(countSums("filetype", "t, hits, bw", byFileType, true));
        if (wReferrer)
            QUILL_RETURN_IF_ERROR(countSums("referrer", "r, hits, bw", byReferrer, true));
        if (wPlatform) QUILL_RETURN_IF_ERROR(countSums("platform", "p, hits", byPlatform, false));
        if (wCode) QUILL_RETURN_IF_ERROR(countSums("code", "code, hits", byCode, false));
        if (wNotFound) QUILL_RETURN_IF_ERROR(countSums("notfound", "f, hits", byNotFound, false));
        for (auto [name, map, on] :
             {std::tuple{"entry", &entries, wEntry}, std::tuple{"exit", &exits, wExit}}) {
            if (!on) continue;
            Writer w(db, name, "Page");
            QUILL_RETURN_IF_ERROR(w.status());
            for (const auto& [user, hit] : *map) w.Text(hit.page).Row();
        }
        if (wUser) {
            Writer w(db, "user", "u, hits, bw, robotHits, f, t");
            QUILL_RETURN_IF_ERROR(w.status());
            for (const auto& [key, u] : users)
                w.Text(Unpack(key)[0])
                    .Int(u.count)
                    .Total(u.sum)
                    .Int(u.robotHits)
                    .Text(u.file)
                    .Text(u.type)
                    .Row();
        }
    } catch (const Error& e) {
        return e.status();
    }
    return tx.Commit();
}

}  // namespace quill::reports
