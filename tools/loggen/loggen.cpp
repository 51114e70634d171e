// quill_loggen: writes realistic sample access logs (Common, Combined, W3C Extended, Windows,
// IIS) for tests, demos and benchmarks. The same options and seed give the same bytes.
//
//   quill_loggen --format combined --lines 1000000 [--seed 1] [--start 2024-03-04]
//                [--days 42] [--crlf] [-o FILE]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// xorshift64*: small, fast and the same everywhere.
class Rng {
public:
    // Multiplying the seed by an odd constant and adding one spreads nearby seeds apart; seed 0
    // starts from state 1 rather than the all-zero state, from which the xorshift steps could
    // never leave.
    explicit Rng(uint64_t seed) : m_s(seed * 2685821657736338717ULL + 1) {}
    // Three xorshift steps update the stored state, and only the returned value is multiplied, so
    // the state itself stays an unscrambled xorshift sequence.
    uint64_t Next() {
        m_s ^= m_s >> 12;
        m_s ^= m_s << 25;
        m_s ^= m_s >> 27;
        return m_s * 2685821657736338717ULL;
    }
    // Takes the remainder of the next value, giving 0..n-1; n must not be zero.
    size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
    // True for percent out of 100 draws, so Chance(0) is never true and Chance(100) always is.
    // Each call uses one draw even when its result is ignored.
    bool Chance(int percent) { return Below(100) < static_cast<size_t>(percent); }
    template <typename T>
    const T& Pick(const std::vector<T>& v) {
        // Needs a non-empty vector, since Below(0) would divide by zero.
        return v[Below(v.size())];
    }

private:
    uint64_t m_s;
};

// Repeated entries weight the pick: among the 50 entries "com" appears three times and "net" and
// "de" twice each, so they come up more often.
const std::vector<std::string> kDomains = {
    "com", "com", "com", "net", "net", "org", "edu", "de",   "de",  "uk", "fr", "jp", "br",
    "it",  "nl",  "se",  "ch",  "au",  "ca",  "es",  "pl",   "ru",  "cn", "in", "mx", "ar",
    "za",  "nz",  "be",  "at",  "dk",  "fi",  "no",  "ie",   "pt",  "gr", "cz", "hu", "il",
    "kr",  "tw",  "sg",  "us",  "gov", "mil", "int", "info", "biz", "io", "zz"};
const std::vector<std::string> kHostWords = {"dialup", "pool", "cable",  "dsl", "adsl", "proxy",
                                             "gw",     "host", "client", "ppp", "wifi", "mobile"};
const std::vector<std::string> kProviders = {"provider",  "telecom", "netcom", "online", "isp",
                                             "broadband", "uni",     "corp",   "web",    "fibre"};

// The crawler flag decides whether a hit may fetch /robots.txt and forces an empty referrer.
struct Agent {
    const char* text;
    bool crawler;
};
const std::vector<Agent> kAgents = {
    {"Mozilla/4.0 (compatible; MSIE 5.0; Windows 95)", false},
    {"Mozilla/3.01 (Win95; I)", false},
    {"Mozilla/4.0 (compatible; MSIE 4.01; Windows 98)", false},
    {"Mozilla/4.0 (compatible; MSIE 5.5; Win98)", false},
    {"Mozilla/4.0 (compatible; MSIE 4.01; Windows NT)", false},
    {"Mozilla/4.0 (compatible; MSIE 5.0; Windows NT)", false},
    {"Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)", false},
    {"Mozilla/2.0 (compatible; MSIE 3.0; Windows 3.1)", false},
    {"Mozilla/4.0 (compatible; MSIE 6.0; Windows 2000)", false},
    {"Mozilla/4.7 [en] (X11; I; Linux 2.2.14 i686)", false},
    {"Mozilla/4.0 (X11; Unix; SunOS 5.8 sun4u)", false},
    {"Mozilla/4.0 (compatible; MSIE 5.0; Macintosh; I; PPC)", false},
    {"Lynx/2.8.3rel.1 libwww-FM/2.14", false},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/120.0.0.0 Safari/537.36",
     false},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:121.0) Gecko/20100101 Firefox/121.0", false},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/120.0.0.0 Safari/537.36 Edg/120.0.2210.61",
     false},
    {"Mozilla/5.0 (Macintosh; Intel Mac OS X 14_2) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "Version/17.2 Safari/605.1.15",
     false},
    {"Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0", false},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
     "Gecko) Version/17.2 Mobile/15E148 Safari/604.1",
     false},
    {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/120.0.6099.144 Mobile Safari/537.36",
     false},
    {"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", true},
    {"Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)", true},
    {"Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)", true},
    {"DuckDuckBot/1.1; (+http://duckduckgo.com/duckduckbot.html)", true},
    {"curl/8.5.0", false},
};

// Today's visitors (--profile today): the agents of current browsers and of the crawlers that
// fetch most, weighted roughly as a small site's log shows them (about a third robots).
struct WeightedAgent {
    const char* text;
    int weight;
};
// The weights sum to 875. Entries containing "bot", "Bot" or "spider" are treated as crawlers in
// Make, which here covers 256 of those 875.
const std::vector<WeightedAgent> kTodayAgents = {
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/131.0.0.0 Safari/537.36",
     160},
    {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/131.0.0.0 Safari/537.36",
     50},
    {"Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/131.0.0.0 Mobile Safari/537.36",
     110},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 18_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
     "Gecko) Version/18.1 Mobile/15E148 Safari/604.1",
     90},
    {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "Version/17.6 Safari/605.1.15",
     35},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0",
     45},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:133.0) Gecko/20100101 Firefox/133.0", 30},
    {"Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0", 10},
    {"Mozilla/5.0 (Linux; Android 14; SAMSUNG SM-S918B) AppleWebKit/537.36 (KHTML, like Gecko) "
     "SamsungBrowser/26.0 Chrome/122.0.0.0 Mobile Safari/537.36",
     15},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/130.0.0.0 Safari/537.36 OPR/115.0.0.0",
     8},
    {"Mozilla/5.0 (iPad; CPU OS 17_7 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "CriOS/131.0.6778.73 Mobile/15E148 Safari/604.1",
     10},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; Googlebot/2.1; "
     "+http://www.google.com/bot.html) Chrome/131.0.6778.69 Safari/537.36",
     60},
    {"Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)", 40},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; GPTBot/1.2; "
     "+https://openai.com/gptbot)",
     30},
    {"Mozilla/5.0 (compatible; AhrefsBot/7.0; +http://ahrefs.com/robot/)", 35},
    {"Mozilla/5.0 (compatible; SemrushBot/7~bl; +http://www.semrush.com/bot.html)", 25},
    {"Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)", 15},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; ClaudeBot/1.0; "
     "+claudebot@anthropic.com)",
     15},
    {"Mozilla/5.0 (Linux; Android 5.0) AppleWebKit/537.36 (KHTML, like Gecko) Mobile "
     "Safari/537.36 (compatible; Bytespider; spider-feedback@bytedance.com)",
     20},
    {"facebookexternalhit/1.1 (+http://www.facebook.com/externalhit_uatext.php)", 10},
    {"Mozilla/5.0 (compatible; DotBot/1.2; +https://opensiteexplorer.org/dotbot; "
     "help@moz.com)",
     8},
    {"Mozilla/5.0 (compatible; MJ12bot/v1.4.8; http://mj12bot.com/)", 8},
    {"curl/8.5.0", 12},
    {"python-requests/2.32.3", 12},
    {"Go-http-client/1.1", 8},
    {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "HeadlessChrome/131.0.0.0 Safari/537.36",
     8},
    {"-", 6},
};

// Also serves as the source of internal referrers, so links point at pages the log itself serves.
const std::vector<std::string> kPages = {"/",
                                         "/index.html",
                                         "/about.html",
                                         "/contact.html",
                                         "/products/index.html",
                                         "/products/widget.html",
                                         "/products/gadget.html",
                                         "/news/2024/spring.html",
                                         "/blog/",
                                         "/blog/post-1.html",
                                         "/blog/post_2.html",
                                         "/search.php?q=widget",
                                         "/cart.php?item=3&qty=1",
                                         "/docs/manual.pdf",
                                         "/docs/guide.htm",
                                         "/cgi-bin/counter.pl?page=home",
                                         "/~user/home.html",
                                         "/images/logo.gif",
                                         "/images/banner.jpg",
                                         "/images/photo.png",
                                         "/css/site.css",
                                         "/js/app.js",
                                         "/favicon.ico"};
const std::vector<std::string> kDownloads = {"/files/setup.exe", "/files/tool-1.2.zip",
                                             "/files/data.zip", "/files/update.exe"};
const std::vector<std::string> kMissing = {"/old/page.html", "/wp-login.php", "/.env",
                                           "/images/missing.gif", "/admin/"};
const std::vector<std::string> kSearch = {"http://www.google.com/search?q=widgets+and+gadgets",
                                          "https://www.bing.com/search?q=gadget",
                                          "http://search.yahoo.com/search?p=widget",
                                          "https://duckduckgo.com/?q=widget+manual",
                                          "http://www.altavista.com/cgi-bin/query?q=widget",
                                          "https://www.google.de/search?q=anleitung"};

// One log line before formatting; every field is filled by Generator::Make and Write picks which
// fields a format shows.
struct Hit {
    std::string host;
    int y, mo, d, h, mi, s;
    std::string method = "GET";
    std::string path;
    int status;
    long bytes;
    std::string referrer;
    std::string agent;
    bool crawler;
};

// Turns a line index into a hit. All randomness comes from one Rng, so changing the order or
// number of draws, in Make or in building the visitor pool, changes every later line for the same
// seed.
class Generator {
public:
    // m_lines is the divisor in Make and must not be zero; main passes at least 1.
    Generator(uint64_t seed, int y, int m, int d, int days, long lines, bool today)
        : m_rng(seed), m_days(days), m_lines(lines), m_today(today) {
        m_start = DaysFromCivil(y, m, d);
        // The total is the upper bound of the weighted agent draw in Make.
        for (const WeightedAgent& a : kTodayAgents) m_todayWeights += a.weight;
        // A pool of visitors: many come back, so hosts repeat as in real logs.
        for (int i = 0; i < (today ? 20000 : 5000); ++i) m_visitors.push_back(MakeHost());
    }

    // Expects index in 0..m_lines-1 and ascending calls for the times to run through the days in
    // order.
    Hit Make(long index) {
        Hit h;
        // Spread the lines over the days in order, with a daily rhythm inside each day.
        const double frac = static_cast<double>(index) / static_cast<double>(m_lines);
        // The line's offset from the start in seconds, proportional to its index: with 1000 lines
        // over 42 days, index 500 lands at 0.5 * 42 * 86400 = 1814400, the start of day 21.
        long second = static_cast<long>(frac * m_days * 86400.0);
        // Adds 0..29 seconds of jitter so neighbouring lines do not all share a step; this can
        // move a line slightly before its predecessor.
        second += static_cast<long>(m_rng.Below(30));
        long day = second / 86400;
        // The jitter can push the last lines past the final day, so the day is held at the last
        // one.
        if (day >= m_days) day = m_days - 1;
        long sod = second % 86400;
        CivilFromDays(m_start + day, h.y, h.mo, h.d);
        h.h = static_cast<int>(sod / 3600);
        h.mi = static_cast<int>(sod / 60 % 60);
        h.s = static_cast<int>(sod % 60);

        // Four hits in five reuse a host from the pool; the rest get a fresh host that is not
        // added to it.
        h.host = m_rng.Chance(80) ? m_rng.Pick(m_visitors) : MakeHost();
        if (m_today) {
            // Weighted pick: subtract each weight from a number in 0..874 until it goes negative.
            // With 200, the first weight 160 leaves 40 and the second, 50, leaves -10, so the
            // second agent is chosen.
            long pick = static_cast<long>(m_rng.Below(static_cast<size_t>(m_todayWeights)));
            const WeightedAgent* a = &kTodayAgents.front();
            for (const WeightedAgent& w : kTodayAgents) {
                a = &w;
                if ((pick -= w.weight) < 0) break;
            }
            h.agent = a->text;
            // Crawler status in this profile comes from the agent text alone rather than from a
            // stored flag.
            h.crawler = std::strstr(a->text, "bot") || std::strstr(a->text, "Bot") ||
                        std::strstr(a->text, "spider");
        } else {
            const Agent& a = kAgents[m_rng.Below(kAgents.size())];
            h.agent = a.text;
            h.crawler = a.crawler;
        }
        // The branches are tried in order, so the percentages below are shares of what the earlier
        // branches left: a non-crawler hit is missing 6% of the time and a download 4% of the
        // remaining 94%.
        if (h.crawler && m_rng.Chance(30)) {
            h.path = "/robots.txt";
            h.status = m_rng.Chance(90) ? 200 : 404;
        } else if (m_rng.Chance(6)) {
            h.path = m_rng.Pick(kMissing);
            h.status = 404;
        } else if (m_rng.Chance(4)) {
            h.path = m_rng.Pick(kDownloads);
            h.status = 200;
        } else {
            h.path = m_rng.Pick(kPages);
            h.status = m_rng.Chance(8) ? 304 : 200;
        }
        // Three hits in a hundred use another method, split evenly between POST and HEAD,
        // independently of the path and status.
        if (m_rng.Chance(3)) h.method = m_rng.Chance(50) ? "POST" : "HEAD";
        // A 304 carries no body, a 404 a small error page of 209..308 bytes, anything else
        // 200..250199 bytes.
        h.bytes = h.status == 304   ? 0
                  : h.status == 404 ? 209 + static_cast<long>(m_rng.Below(100))
                                    : 200 + static_cast<long>(m_rng.Below(250000));
        // Crawlers never send a referrer; of the others 35% send none, then 40% of the rest come
        // from a search engine and the remainder from an internal page.
        if (h.crawler || m_rng.Chance(35))
            h.referrer = "-";
        else if (m_rng.Chance(40))
            h.referrer = m_rng.Pick(kSearch);
        else
            h.referrer = "http://www.site.example" + m_rng.Pick(kPages);
        return h;
    }

private:
    // Classic hosts: 45% names built from word, number, provider and domain, 43% IPv4 and 12%
    // IPv6.
    std::string MakeHost() {
        if (m_today) return MakeTodayHost();
        const size_t kind = m_rng.Below(100);
        if (kind < 45) {  // named host
            return m_rng.Pick(kHostWords) + std::to_string(m_rng.Below(999)) + "." +
                   m_rng.Pick(kProviders) + "." + m_rng.Pick(kDomains);
        }
        if (kind < 88) {  // IPv4
            // First octet 1..223 and last octet 1..254, so no address starts with 0 or above 223
            // and none ends in 0 or 255.
            return std::to_string(1 + m_rng.Below(223)) + "." + std::to_string(m_rng.Below(256)) +
                   "." + std::to_string(m_rng.Below(256)) + "." +
                   std::to_string(1 + m_rng.Below(254));
        }
        char buf[64];  // IPv6
        // The 2001:db8 prefix is the range set aside for documentation, so these addresses belong
        // to no real network.
        std::snprintf(buf, sizeof buf, "2001:db8:%x:%x::%x",
                      static_cast<unsigned>(m_rng.Below(65536)),
                      static_cast<unsigned>(m_rng.Below(65536)),
                      static_cast<unsigned>(1 + m_rng.Below(65535)));
        return buf;
    }
    // As servers log by default today: nine in ten visitors a bare address (IPv4 from the
    // public ranges, one in six IPv6 from allocated prefixes), the rest host names.
    std::string MakeTodayHost() {
        // 9 in 100 become names, 76 IPv4 and 15 IPv6; among the 91 bare addresses 15 is about one
        // in six.
        const size_t kind = m_rng.Below(100);
        if (kind < 9) {
            return m_rng.Pick(kHostWords) + std::to_string(m_rng.Below(999)) + "." +
                   m_rng.Pick(kProviders) + "." + m_rng.Pick(kDomains);
        }
        if (kind < 85) {
            unsigned first;
            // Draws again until the first octet is not one of the five rejected values, so every
            // accepted address avoids those whole first-octet blocks.
            do first = 1 + static_cast<unsigned>(m_rng.Below(223));
            while (first == 10 || first == 127 || first == 100 || first == 172 || first == 192);
            return std::to_string(first) + "." + std::to_string(m_rng.Below(256)) + "." +
                   std::to_string(m_rng.Below(256)) + "." + std::to_string(1 + m_rng.Below(254));
        }
        // Static, so the list is built once and shared by all generators.
        static const std::vector<std::string> kPrefixes = {"2a02", "2a01", "2600", "2603", "2401",
                                                           "2804", "2c0f", "2a00", "2409", "2405"};
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s:%x:%x:%x::%x", m_rng.Pick(kPrefixes).c_str(),
                      static_cast<unsigned>(m_rng.Below(65536)),
                      static_cast<unsigned>(m_rng.Below(65536)),
                      static_cast<unsigned>(m_rng.Below(65536)),
                      static_cast<unsigned>(1 + m_rng.Below(65535)));
        return buf;
    }
    // Day number of a proleptic Gregorian date counted from 1970-01-01, with years taken to start
    // in March so that 29 February is the last day of its year. For 1970-01-01: y becomes 1969,
    // era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    static long DaysFromCivil(int y, int m, int d) {
        y -= m <= 2;
        // Rounds the era down for negative years, so the 400-year cycle also works before year 0.
        const long era = (y >= 0 ? y : y - 399) / 400;
        const long yoe = y - era * 400;
        // Maps March..February to months 0..11 and adds the day: 153 days per five months gives
        // the 31/30 pattern of month lengths.
        const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    }
    // Inverse of DaysFromCivil. Day 0 gives era 4, doe 135080, yoe 369, doy 306, mp 10, hence day
    // 1, month 1 and year 369 + 1600 + 1 = 1970.
    static void CivilFromDays(long z, int& y, int& m, int& d) {
        z += 719468;
        const long era = (z >= 0 ? z : z - 146096) / 146097;
        const long doe = z - era * 146097;
        // Removes the leap days inside the 400-year era so that dividing by 365 yields the year of
        // the era.
        const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long mp = (5 * doy + 2) / 153;
        d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        y = static_cast<int>(yoe + era * 400 + (m <= 2));
    }

    Rng m_rng;
    long m_start;
    int m_days;
    long m_lines;
    bool m_today;
    long m_todayWeights = 0;
    std::vector<std::string> m_visitors;
};

const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// W3C fields are separated by spaces, so spaces inside a value are written as '+'.
std::string Plus(std::string s) {
    for (char& c : s)
        if (c == ' ') c = '+';
    return s;
}

// Writes one hit in the chosen format followed by eol. Any format not matched earlier is written
// as IIS, so main must reject unknown names first.
void Write(std::FILE* out, const std::string& format, const Hit& h, const char* eol) {
    if (format == "common" || format == "combined") {
        // Common and Combined share this prefix; the time zone is always written as +0000.
        std::fprintf(out, "%s - - [%02d/%s/%04d:%02d:%02d:%02d +0000] \"%s %s HTTP/1.1\" %d %ld",
                     h.host.c_str(), h.d, kMonths[h.mo - 1], h.y, h.h, h.mi, h.s, h.method.c_str(),
                     h.path.c_str(), h.status, h.bytes);
        if (format == "combined")
            std::fprintf(out, " \"%s\" \"%s\"", h.referrer.c_str(), h.agent.c_str());
    } else if (format == "w3c") {
        std::fprintf(out, "%04d-%02d-%02d %02d:%02d:%02d %s %s %s %d %ld %s %s", h.y, h.mo, h.d,
                     h.h, h.mi, h.s, h.host.c_str(), h.method.c_str(), h.path.c_str(), h.status,
                     h.bytes, Plus(h.agent).c_str(), h.referrer.c_str());
    } else if (format == "windows") {
        // Tab-separated with fixed server name and placeholder columns; the line ends with a
        // trailing tab before eol.
        std::fprintf(out,
                     "%02d/%02d/%04d "
                     "%02d:%02d:%02d\t%s\twww.site.example\t-\t-\t%s\t%s\t%s\t-\t%s\t%d\t%ld\t",
                     h.mo, h.d, h.y, h.h, h.mi, h.s, h.host.c_str(), h.method.c_str(),
                     h.path.c_str(), h.referrer.c_str(), h.agent.c_str(), h.status, h.bytes);
    } else {  // iis
        // IIS fields are separated by commas, and many agents contain "(KHTML, like Gecko)", so
        // their commas become ';'.
        std::string agent = h.agent;
        for (char& c : agent)
            if (c == ',') c = ';';
        std::fprintf(out,
                     "%s, -, %02d/%02d/%04d, %02d:%02d:%02d, W3SVC1, WEB1, www.site.example, %d, "
                     "%d, %ld, %d, 0, "
                     "%s, %s, -, %s, %s,",
                     h.host.c_str(), h.mo, h.d, h.y, h.h, h.mi, h.s, 10 + h.status % 90, 300,
                     h.bytes, h.status, h.method.c_str(), h.path.c_str(), agent.c_str(),
                     h.referrer.c_str());
    }
    // The line ending is written separately so --crlf affects every format alike.
    std::fputs(eol, out);
}

// Returns 2 so that main can exit with a usage error in one statement.
int Usage() {
    std::fprintf(
        stderr,
        "Usage: quill_loggen --format common|combined|w3c|windows|iis --lines N [--seed S]\n"
        "                    [--start YYYY-MM-DD] [--days D] [--crlf] [--profile classic|today]\n"
        "                    [-o FILE]\n"
        "--profile today writes the visitors of today's logs: mostly bare addresses, today's\n"
        "browsers and crawlers; classic (the default) those of the older samples.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string format = "combined", outPath;
    long lines = 1000;
    uint64_t seed = 1;
    int y = 2024, m = 3, d = 4, days = 42;
    bool crlf = false, today = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument when there is one; otherwise it returns null, the option's
        // branch fails and the loop ends in Usage.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--crlf") {
            crlf = true;
        } else if (a == "--format" && (v = value())) {
            format = v;
        } else if (a == "--lines" && (v = value())) {
            // A non-numeric count reads as 0, which writes only the W3C header, if any, and no
            // lines.
            lines = std::atol(v);
        } else if (a == "--seed" && (v = value())) {
            seed = std::strtoull(v, nullptr, 10);
        } else if (a == "--days" && (v = value())) {
            days = std::atoi(v);
        } else if (a == "--start" && (v = value())) {
            // The start date must parse as three numbers; their ranges are not checked here.
            if (std::sscanf(v, "%d-%d-%d", &y, &m, &d) != 3) return Usage();
        } else if (a == "--profile" && (v = value())) {
            if (std::string(v) != "today" && std::string(v) != "classic") return Usage();
            today = std::string(v) == "today";
        } else if (a == "-o" && (v = value())) {
            outPath = v;
        } else {
            return Usage();
        }
    }
    if (format != "common" && format != "combined" && format != "w3c" && format != "windows" &&
        format != "iis")
        return Usage();
    if (lines < 0 || days < 1) return Usage();
    // Opened in binary mode so the chosen line endings reach the file byte for byte.
    std::FILE* out = outPath.empty() ? stdout : std::fopen(outPath.c_str(), "wb");
    if (!out) {
        std::perror(outPath.c_str());
        return 1;
    }
    // A static 64 KiB buffer with full buffering; setvbuf has to come before the first write to
    // the stream, and the buffer must outlive it until fclose.
    static char buffer[1 << 16];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    const char* eol = crlf ? "\r\n" : "\n";
    // Only W3C files get a header; its #Date line uses the start date and #Fields lists the
    // columns Write emits.
    if (format == "w3c") {
        std::fprintf(out, "#Software: Microsoft Internet Information Services 5.0%s#Version: 1.0%s",
                     eol, eol);
        std::fprintf(out, "#Date: %04d-%02d-%02d 00:00:00%s", y, m, d, eol);
        std::fprintf(
            out,
            "#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes cs(User-Agent) "
            "cs(Referer)%s",
            eol);
    }
    // Passing at least 1 keeps the divisor in Make from being zero when zero lines are asked for.
    Generator gen(seed, y, m, d, days, lines > 0 ? lines : 1, today);
    for (long i = 0; i < lines; ++i) Write(out, format, gen.Make(i), eol);
    // fclose flushes the buffer, so write errors on the file or on stdout are reported here.
    if (std::fclose(out) != 0) {
        std::perror("write");
        return 1;
    }
    return 0;
}
