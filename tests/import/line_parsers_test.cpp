/*
 * Tests the line parsers made by MakeLineParser for the Common, W3C, Windows and IIS formats. Each
 * test feeds text lines to Parse, which fills a RawHit and a reason string and returns a LineKind:
 * Hit, NotAHit for blank or header lines, or Dropped for lines it cannot read. ExpectHit checks
 * every field of a hit against an Expect row, and KindOf returns only the kind and, if asked, the
 * reason. The W3C parser keeps state between calls, since #Fields and #Date lines change how later
 * data lines are read, so the order of lines within a test matters. The last tests check that the
 * format table in store agrees with the parsers.
 */
#include "import/line_parsers.h"

#include "import/agent_class.h"

#include <gtest/gtest.h>

namespace quill::import {
namespace {

// The expected values of one hit, with date and time in their ToString forms. The cases show bytes
// as 0 when the line gives "-", nothing or a non-number.
struct Expect {
    const char* host;
    const char* date;
    const char* time;
    const char* file;
    const char* type;
    const char* status;
    int64_t bytes;
    const char* referrer;
    const char* platform;
};

// The ASSERT returns only from this helper, so a line that is not a hit skips its field checks
// while the caller's loop goes on with the next case. The reason is printed to show why.
void ExpectHit(LineParser& p, const std::string& line, const Expect& e) {
    RawHit h;
    std::string reason;
    ASSERT_EQ(p.Parse(line, h, reason), LineKind::Hit) << line << " -> " << reason;
    EXPECT_EQ(h.host, e.host) << line;
    EXPECT_EQ(h.date.ToString(), e.date) << line;
    EXPECT_EQ(h.time.ToString(), e.time) << line;
    EXPECT_EQ(h.fileName, e.file) << line;
    EXPECT_EQ(h.fileType, e.type) << line;
    EXPECT_EQ(h.resultCode, e.status) << line;
    EXPECT_EQ(h.bytes, e.bytes) << line;
    EXPECT_EQ(h.referrer, e.referrer) << line;
    EXPECT_EQ(h.platform, e.platform) << line;
}

// The reason is copied out whatever the kind, so callers can check its wording after a Dropped
// line.
LineKind KindOf(LineParser& p, const std::string& line, std::string* why = nullptr) {
    RawHit h;
    std::string reason;
    LineKind k = p.Parse(line, h, reason);
    if (why) *why = reason;
    return k;
}

TEST(CommonParserTest, Lines) {
    auto p = MakeLineParser(LogFormat::Common);
    struct Case {
        std::string line;
        Expect e;
    } cases[] = {
        {R"x(www.example.com - - [10/Oct/2000:13:55:36 -0700] "GET /index.html HTTP/1.0" 200 2326)x",
         {"www.example.com", "2000-10-10", "13:55:36", "/index.html", ".html", "200", 2326, "",
          "Other/Unknown"}},
        {R"x(www.example.com - - [10/Oct/2000:13:55:36 -0700] "GET /index.html HTTP/1.0" 200 2326 "/links.html" "Mozilla/4.0 (compatible; MSIE 4.01; Windows 98)")x",
         {"www.example.com", "2000-10-10", "13:55:36", "/index.html", ".html", "200", 2326,
          "/links.html", "Windows 98"}},
        {R"x(h.example.com - - [10/OCT/2000:13:55:36 -0700] "GET /a.gif HTTP/1.0" 304 -)x",
         {"h.example.com", "2000-10-10", "13:55:36", "/a.gif", ".gif", "304", 0, "",
          "Other/Unknown"}},
        {R"x(h.example.com - - [10/oct/2000:13:55:36 -0700] "GET /a.gif HTTP/1.0" 404)x",
         {"h.example.com", "2000-10-10", "13:55:36", "/a.gif", ".gif", "404", 0, "",
          "Other/Unknown"}},
        // A user field with blanks: everything up to "[" goes.
        {R"x(10.1.2.3 - John Q Public [01/Feb/2001:00:00:01 +0000] "GET /x/y.zip HTTP/1.1" 200 77)x",
         {"10.1.2.3", "2001-02-01", "00:00:01", "/x/y.zip", ".zip", "200", 77, "",
          "Other/Unknown"}},
        // A request without protocol: tokens 0 to 3 only, name cut at the quote.
        {R"x(h.example.com - - [10/Oct/2000:13:55:36 -0700] "GET /index.html" 200 2326)x",
         {"h.example.com", "2000-10-10", "13:55:36", "/index.html", ".html", "", 0, "",
          "Other/Unknown"}},
        // The type comes from the cleaned path, as in every format.
        {R"x(h.example.com - - [10/Oct/2000:13:55:36 -0700] "GET /page.html?id=3.5 HTTP/1.0" 200 1)x",
         {"h.example.com", "2000-10-10", "13:55:36", "/page.html", ".html", "200", 1, "",
          "Other/Unknown"}},
        {R"x(2001:db8::1 - - [10/Oct/2000:13:55:36 -0700] "GET / HTTP/1.1" 200 12 "-" "Mozilla/5.0 (X11; Linux x86_64)")x",
         {"2001:db8::1", "2000-10-10", "13:55:36", "/", "", "200", 12, "-", "Linux"}},
        {R"x(h.example.com - - [10/Oct/2000:13:55:36 -0700] "GET /cgi-bin/search.pl?q=a HTTP/1.0" 200 x)x",
         {"h.example.com", "2000-10-10", "13:55:36", "/cgi-bin/search.pl", ".pl", "200", 0, "",
          "Other/Unknown"}},
        // nginx writes "-" for a request it could not read: no path, status and bytes as usual.
        {R"x(10.0.0.1 - - [10/Oct/2000:13:55:36 -0700] "-" 400 0 "-" "-")x",
         {"10.0.0.1", "2000-10-10", "13:55:36", "", "", "400", 0, "-", "Other/Unknown"}},
        {R"x(10.0.0.1 - - [10/Oct/2000:13:55:36 -0700] "" 408 -)x",
         {"10.0.0.1", "2000-10-10", "13:55:36", "", "", "408", 0, "", "Other/Unknown"}},
        // Apache's \" and \\ inside quoted fields: they do not end the field, and are stored
        // unescaped.
        {R"x(h.example.com - - [10/Oct/2000:13:55:36 -0700] "GET /a\"b HTTP/1.0\" x" 200 7 "http://r.example/?q=\"hi\" \\o/" "Mozilla/4.0 (compatible; \"Win98\")")x",
         {"h.example.com", "2000-10-10", "13:55:36", "/a", "", "200", 7,
          R"x(http://r.example/?q="hi" \o/)x", "Windows 98"}},
        // Windows-1252 bytes become their characters; sizes count characters.
        {"h.example.com - - [10/Oct/2000:13:55:36 -0700] \"GET /caf\xE9.html HTTP/1.0\" 200 1 "
         "\"http://r.example/\xFC"
         "ber\" \"-\"",
         {"h.example.com", "2000-10-10", "13:55:36", "/caf\xC3\xA9.html", ".html", "200", 1,
          "http://r.example/\xC3\xBC"
          "ber",
          "Other/Unknown"}},
    };
    // Every case checks all nine fields. A request without a protocol also yields an empty status
    // and 0 bytes, as its row shows.
    for (const Case& c : cases) ExpectHit(*p, c.line, c.e);
}

TEST(CommonParserTest, LinesWithoutHits) {
    auto p = MakeLineParser(LogFormat::Common);
    // Empty and blank-only lines are NotAHit rather than Dropped.
    EXPECT_EQ(KindOf(*p, ""), LineKind::NotAHit);
    EXPECT_EQ(KindOf(*p, "   "), LineKind::NotAHit);
    std::string why;
    // A line with only one token is Dropped.
    EXPECT_EQ(KindOf(*p, "onlyahost", &why), LineKind::Dropped);
    // A numeric month or an unknown month name is an unreadable date: dropped, not dated today.
    EXPECT_EQ(KindOf(*p, R"x(h - - [10/10/2000:13:55:36 -0700] "GET / HTTP/1.0" 200 1)x", &why),
              LineKind::Dropped);
    EXPECT_NE(why.find("date"), std::string::npos);
    EXPECT_EQ(KindOf(*p, R"x(h - - [10/Okt/2000:13:55:36 -0700] "GET / HTTP/1.0" 200 1)x"),
              LineKind::Dropped);
    // 31 February is dropped, so the day is checked against its month, not only against 1 to 31.
    EXPECT_EQ(KindOf(*p, R"x(h - - [31/Feb/2000:13:55:36 -0700] "GET / HTTP/1.0" 200 1)x"),
              LineKind::Dropped);
    // Hour 25 is out of range, and the reason names the time.
    EXPECT_EQ(KindOf(*p, R"x(h - - [10/Oct/2000:25:55:36 -0700] "GET / HTTP/1.0" 200 1)x", &why),
              LineKind::Dropped);
    EXPECT_NE(why.find("time"), std::string::npos);
}

// The query after "?" and the fragment after "#" are cut from the name, percent escapes stay
// undecoded, and the type is taken only from the last path segment, so "/dir.old/page" has none.
TEST(CommonParserTest, PathsKeptWhole) {
    auto p = MakeLineParser(LogFormat::Common);
    const struct {
        const char* path;
        const char* file;
        const char* type;
    } cases[] = {
        {"/my-page.html", "/my-page.html", ".html"},
        {"/50%25off/(1)/a+b!.php?x", "/50%25off/(1)/a+b!.php", ".php"},
        {"/dir.old/page", "/dir.old/page", ""},
        {"/x#top", "/x", ""},
    };
    for (const auto& c : cases) {
        RawHit h;
        std::string why;
        const std::string line =
            std::string("h - - [10/Oct/2000:13:55:36 -0700] \"GET ") + c.path + " HTTP/1.0\" 200 1";
        ASSERT_EQ(p->Parse(line, h, why), LineKind::Hit) << line;
        EXPECT_EQ(h.fileName, c.file) << line;
        EXPECT_EQ(h.fileType, c.type) << line;
    }
    // A long path keeps its type; the name is cut to 144 characters, not bytes.
    std::string longPath = "/";
    // 200 two-byte characters after the slash, then ".pdf".
    for (int i = 0; i < 200; ++i) longPath += "\xD0\x96";
    longPath += ".pdf";
    RawHit h;
    std::string why;
    ASSERT_EQ(p->Parse("h - - [10/Oct/2000:13:55:36 -0700] \"GET " + longPath + " HTTP/1.0\" 200 1",
                       h, why),
              LineKind::Hit);
    EXPECT_EQ(h.fileType, ".pdf");
    // 144 characters are the slash plus 143 two-byte characters, 1 + 286 = 287 bytes. The type is
    // still ".pdf" although the cut name no longer ends with it.
    EXPECT_EQ(h.fileName, longPath.substr(0, 1 + 143 * 2));
}

TEST(CommonParserTest, ModernPlatformsSetting) {
    const std::string line =
        R"x(h - - [10/Oct/2000:13:55:36 -0700] "GET / HTTP/1.0" 200 1 "-" "Mozilla/5.0 (Windows NT 10.0; Win64; x64)")x";
    for (bool modern : {true, false}) {
        // {modern} sets the first member of the parser options. Here it picks between the newer
        // and the older platform name for the same Windows NT 10.0 agent.
        auto p = MakeLineParser(LogFormat::Common, {modern});
        RawHit h;
        std::string why;
        ASSERT_EQ(p->Parse(line, h, why), LineKind::Hit);
        EXPECT_EQ(h.platform, modern ? "Windows 10/11" : "Windows 2000");
    }
}

// The platform reads the whole line; the agent's part is remembered per agent, so each line
// is parsed twice (the second time from the memo) and must name what the whole line names.
TEST(CommonParserTest, PlatformReadsTheWholeLineAroundTheRememberedAgent) {
    const std::string head = R"x(h - - [10/Oct/2000:13:55:36 -0700] )x";
    struct Case {
        std::string rest;
        const char* modern;
        const char* classic;
    } cases[] = {
        // Words only in the request or the referrer count as well.
        {R"x("GET /linux.html HTTP/1.0" 200 1 "-" "Mozilla/5.0 (compatible)")x", "Linux", "Linux"},
        {R"x("GET / HTTP/1.0" 200 1 "http://r/?os=Windows NT 5.0" "Mozilla/5.0 (X11; Linux)")x",
         "Windows 2000", "Windows 2000"},
        // "5.0" in the agent, "winnt" in the request: they meet as in the whole line.
        {R"x("GET /winnt/ HTTP/1.0" 200 1 "-" "Mozilla/5.0 (compatible)")x", "Windows 2000",
         "Windows 2000"},
        // The "(" may stand anywhere; the agent alone has none here.
        {R"x("GET /a(b) HTTP/1.0" 200 1 "-" "Android 14")x", "Android", "Other/Unknown"},
        {R"x("GET / HTTP/1.0" 200 1 "-" "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)")x", "iOS",
         "Other/Unknown"},
        // An escaped quote inside the agent, and fields after it.
        {R"x("GET / HTTP/1.0" 200 1 "-" "Mozilla/4.0 (compatible; "Win98")" extra unix)x",
         "Windows 98", "Windows 98"},
        // No closing quote: the whole line is read.
        {R"x("GET / HTTP/1.0" 200 1 "-" "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)x", "macOS",
         "MacIntosh"},
    };
    // One parser per mode serves every case, so its memo fills across lines. Each line is parsed
    // twice and must match PlatformOf on the whole line both times.
    for (bool modern : {true, false}) {
        auto p = MakeLineParser(LogFormat::Common, {modern});
        for (const Case& c : cases) {
            const std::string line = head + c.rest;
            for (int pass = 0; pass < 2; ++pass) {
                RawHit h;
                std::string why;
                ASSERT_EQ(p->Parse(line, h, why), LineKind::Hit) << line;
                EXPECT_EQ(h.platform, modern ? c.modern : c.classic) << line;
                EXPECT_EQ(h.platform, PlatformOf(line, modern)) << line;
            }
        }
    }
}

// The class is remembered per agent as written but judged from the agent as stored: an
// escaped quote (Common) or "+" for blanks (W3C) must not reach the robot and browser
// patterns, and the second parse, from the memo, gives the same.
TEST(LineParserTest, AgentClassIsJudgedFromTheStoredAgent) {
    struct Case {
        LogFormat format;
        std::string line;
        const char* agent;
    } cases[] = {
        {LogFormat::Common,
         R"x(h - - [10/Oct/2000:13:55:36 -0700] "GET / HTTP/1.0" 200 1 "-" "Mozilla/5.0 (compatible; bingbot/2.0; \"x\")")x",
         R"x(Mozilla/5.0 (compatible; bingbot/2.0; "x"))x"},
        {LogFormat::Common,
         R"x(h - - [10/Oct/2000:13:55:36 -0700] "GET / HTTP/1.0" 200 1 "-" "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0")x",
         "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0"},
        {LogFormat::W3C, "2000-10-11 10:00:01 192.168.1.20 /a 200 1 curl/8.4.0", "curl/8.4.0"},
        {LogFormat::W3C,
         "2000-10-11 10:00:01 192.168.1.20 /a 200 1 "
         "Mozilla/5.0+(compatible;+Googlebot/2.1;++http://www.google.com/bot.html)",
         "Mozilla/5.0 (compatible; Googlebot/2.1;  http://www.google.com/bot.html)"},
    };
    // A new parser for each case and each setting, so no memo is carried over from another case.
    // With classifying off, isRobot must be false and browser empty.
    for (bool classify : {true, false}) {
        for (const Case& c : cases) {
            auto p = MakeLineParser(c.format, {.classifyAgents = classify});
            // A W3C parser reads no data line before a #Fields line (see NoFieldsLine), so the
            // layout is given directly. The cast holds only because MakeLineParser returns a
            // W3CLineParser for this format.
            if (c.format == LogFormat::W3C)
                static_cast<W3CLineParser&>(*p).ParseFieldsLine(
                    "#Fields: date time c-ip cs-uri-stem sc-status sc-bytes cs(User-Agent)");
            // The expectation is computed from the agent as stored. In the last case each "+"
            // becomes a blank, so ";++http" turns into ";  http".
            const AgentClass expected = AgentClassifier::Instance().Classify(c.agent);
            for (int pass = 0; pass < 2; ++pass) {
                RawHit h;
                std::string why;
                ASSERT_EQ(p->Parse(c.line, h, why), LineKind::Hit) << c.line;
                EXPECT_EQ(h.isRobot, classify && expected.robot) << c.line;
                EXPECT_EQ(h.browser, classify ? expected.browser : "") << c.line;
            }
        }
    }
    // The cases mean something: a robot behind the escaped quote, and a browser.
    EXPECT_TRUE(AgentClassifier::Instance().IsRobot(cases[0].agent));
    EXPECT_EQ(AgentClassifier::Instance().BrowserOf(cases[1].agent), "Firefox 128");
}

TEST(CommonParserTest, Tokenizer) {
    // The date token comes back with its month as a number, "10/Oct/2000" giving "10/10/2000".
    // With eight tokens the referrer is token 6 and the agent token 7.
    auto t = TokenizeCommonLine(
        R"x(h - u [10/Oct/2000:13:55:36 -0700] "GET /p HTTP/1.0" 200 5 "ref" "agent")x");
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[1], "10/10/2000");
    EXPECT_EQ(t[6], "ref");
    EXPECT_EQ(t[7], "agent");
    // With an unknown month name, token 1 is the year alone.
    EXPECT_EQ(TokenizeCommonLine(R"x(h - u [10/Xyz/2000:13:55:36)x")[1], "2000");
}

TEST(W3CParserTest, HeaderAndDataLines) {
    W3CLineParser p;
    const char* header[] = {"#Software: Microsoft Internet Information Server 4.0", "#Version: 1.0",
                            "#Date: 2000-10-10 00:00:00",
                            "#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes "
                            "cs(User-Agent) cs(Referer)"};
    // All four header lines are NotAHit and leave no hit behind. Data lines are then read in the
    // order the #Fields line names.
    for (const char* h : header) EXPECT_EQ(KindOf(p, h), LineKind::NotAHit) << h;
    // Each "+" in the agent is read as a blank, so the platform is found as in the Common format.
    ExpectHit(p,
              "2000-10-11 10:00:01 192.168.1.20 GET /default.htm 200 1500 "
              "Mozilla/4.0+(compatible;+MSIE+4.01;+Windows+98) http://www.example.com/",
              {"192.168.1.20", "2000-10-11", "10:00:01", "/default.htm", ".htm", "200", 1500,
               "http://www.example.com/", "Windows 98"});
    // Runs of blanks separate fields like one blank. Bytes "-" gives 0, while the referrer "-" is
    // kept as written.
    ExpectHit(p, "2000-10-11  10:00:02   host.example.de GET /a.b/c 304 - - -",
              {"host.example.de", "2000-10-11", "10:00:02", "/a.b/c", "", "304", 0, "-",
               "Other/Unknown"});
    std::string why;
    // Fewer values than the #Fields line names: Dropped.
    EXPECT_EQ(KindOf(p, "2000-10-11 10:00:03 h GET /x 200", &why), LineKind::Dropped);
    // Month 13 is dropped, and the reason names the date.
    EXPECT_EQ(KindOf(p, "2000-13-11 10:00:03 h GET /x 200 1 - -", &why), LineKind::Dropped);
    EXPECT_NE(why.find("date"), std::string::npos);
    EXPECT_EQ(KindOf(p, "2000-10-11 xx h GET /x 200 1 - -"), LineKind::Dropped);
    // A line whose fields all read well can still be NotAHit, as this path shows.
    EXPECT_EQ(KindOf(p, "2000-10-11 10:00:03 h GET /site-start.htm 200 1 - -"), LineKind::NotAHit);
    EXPECT_EQ(KindOf(p, ""), LineKind::NotAHit);
}

TEST(W3CParserTest, DirectiveDateAndNewFields) {
    W3CLineParser p;
    // Without a date column, data lines take their date from the last #Date line.
    EXPECT_EQ(KindOf(p, "#Fields: time c-ip cs-uri-stem sc-status"), LineKind::NotAHit);
    std::string why;
    // No date field and no #Date yet: unreadable date, dropped (not 30 December 1899).
    EXPECT_EQ(KindOf(p, "10:00:00 1.2.3.4 /a.html 200", &why), LineKind::Dropped);
    EXPECT_EQ(KindOf(p, "#Date: 2001-05-06 00:00:00"), LineKind::NotAHit);
    ExpectHit(
        p, "10:00:00 1.2.3.4 /a.html 200",
        {"1.2.3.4", "2001-05-06", "10:00:00", "/a.html", ".html", "200", 0, "", "Other/Unknown"});
    // Each new #Date replaces the one before for the lines that follow.
    EXPECT_EQ(KindOf(p, "#Date: 2001-05-07 00:00:00"), LineKind::NotAHit);
    ExpectHit(
        p, "11:00:00 1.2.3.4 /b.html 404",
        {"1.2.3.4", "2001-05-07", "11:00:00", "/b.html", ".html", "404", 0, "", "Other/Unknown"});
    // The server restarted with other fields.
    EXPECT_EQ(KindOf(p, "#Fields: date time c-ip cs-uri-stem sc-status sc-bytes"),
              LineKind::NotAHit);
    ExpectHit(
        p, "2001-05-08 12:00:00 5.6.7.8 /c.gif 200 99",
        {"5.6.7.8", "2001-05-08", "12:00:00", "/c.gif", ".gif", "200", 99, "", "Other/Unknown"});
}

TEST(W3CParserTest, RestartTakesTheDateReadMeanwhile) {
    // A #Date read while the fields still had a date is remembered for the restart's lines.
    W3CLineParser p;
    for (const char* d : {"#Fields: date time c-ip cs-uri-stem", "#Date: 2001-05-06 00:00:00"})
        EXPECT_EQ(KindOf(p, d), LineKind::NotAHit);
    ExpectHit(
        p, "2001-05-06 10:00:00 1.2.3.4 /a.html",
        {"1.2.3.4", "2001-05-06", "10:00:00", "/a.html", ".html", "", 0, "", "Other/Unknown"});
    // Here the #Date comes before the #Fields line without a date, and it must still reach the
    // next data line.
    for (const char* d : {"#Date: 2001-05-07 00:00:00", "#Fields: time c-ip cs-uri-stem"})
        EXPECT_EQ(KindOf(p, d), LineKind::NotAHit);
    ExpectHit(
        p, "11:00:00 1.2.3.4 /b.html",
        {"1.2.3.4", "2001-05-07", "11:00:00", "/b.html", ".html", "", 0, "", "Other/Unknown"});
}

TEST(W3CParserTest, NoFieldsLine) {
    W3CLineParser p;
    // Without any #Fields line there is no column layout, so even a well-formed line is Dropped.
    EXPECT_EQ(KindOf(p, "2000-10-11 10:00:01 1.2.3.4 GET /x 200"), LineKind::Dropped);
}

TEST(WindowsParserTest, Lines) {
    auto p = MakeLineParser(LogFormat::Windows);
    // Tab-separated: with the trailing tab this line has thirteen fields. The path loses its
    // query, and the agent's "Windows NT" with "5.0" gives "Windows 2000".
    ExpectHit(*p,
              "10/10/2000 13:55:36\tpc1.example.de\twww.site.com\tx\tx\tx\t/docs/a.pdf?x\t-\tx\t"
              "Mozilla/4.0 (compatible; MSIE 5.0; Windows NT)\t200\t4096\t",
              {"pc1.example.de", "2000-10-10", "13:55:36", "/docs/a.pdf", ".pdf", "200", 4096, "-",
               "Windows 2000"});
    // Twelve fields without a trailing tab: the last is lost, the line dropped.
    EXPECT_EQ(KindOf(*p, "10/10/2000 13:55:36\th\ts\tx\tx\tx\t/a\t-\tx\tagent\t200\t4096"),
              LineKind::Dropped);
    // Here bytes "-" drops the line, unlike the Common and W3C formats, where it gives 0.
    EXPECT_EQ(KindOf(*p, "10/10/2000 13:55:36\th\ts\tx\tx\tx\t/a\t-\tx\tagent\t200\t-\t"),
              LineKind::Dropped);
    // A date without its time also drops the line.
    EXPECT_EQ(KindOf(*p, "10/10/2000\th\ts\tx\tx\tx\t/a\t-\tx\tagent\t200\t1\t"),
              LineKind::Dropped);
    EXPECT_EQ(KindOf(*p, ""), LineKind::NotAHit);
}

TEST(IISParserTest, Lines) {
    auto p = MakeLineParser(LogFormat::IIS);
    const std::string base =
        "192.168.1.20, -, 10/10/99, 13:55:36, W3SVC1, WEB1, www.site.com, 20, 300, 4000, 200, 0, "
        "GET, "
        "/index.html, -,";
    // The fields are split at ", ". The two-digit year 99 is read as 1999, and the line needs no
    // agent or referrer to be a hit.
    ExpectHit(*p, base,
              {"192.168.1.20", "1999-10-10", "13:55:36", "/index.html", ".html", "200", 4000, "-",
               "Other/Unknown"});
    ExpectHit(*p,
              base + " Mozilla/4.0 (compatible; MSIE 4.01; Windows 98), http://ref.example.com/,",
              {"192.168.1.20", "1999-10-10", "13:55:36", "/index.html", ".html", "200", 4000,
               "http://ref.example.com/", "Windows 98"});
    RawHit h;
    std::string why;
    ASSERT_EQ(p->Parse(base, h, why), LineKind::Hit);
    EXPECT_EQ(h.serverHost, "www.site.com");
    // "-" where base has 4000, the bytes, drops the line. So does a line that ends before the
    // path, in the next check.
    EXPECT_EQ(KindOf(*p, "1.2.3.4, -, 10/10/2000, 13:55:36, a, b, c, 1, 2, -, 200, 0, GET, /x,"),
              LineKind::Dropped);
    EXPECT_EQ(KindOf(*p, "1.2.3.4, -, 10/10/2000, 13:55:36, a, b, c, 1, 2, 3, 200, 0, GET,"),
              LineKind::Dropped);
}

// The format table and the parsers agree: every row but Prompt has a parser, and the rows
// that allow the host-name filter are the formats whose lines carry a server host.
TEST(LogFormatTableTest, EveryFormatHasItsParser) {
    // Formats without a parser must have no parser and no askLabel. The others must have both, and
    // HasServerHost must equal the row's hostFilter.
    for (const store::LogFormatRow& row : store::kLogFormats) {
        auto parser = MakeLineParser(row.format);
        if (!store::IsParsedFormat(row.format)) {
            EXPECT_EQ(parser, nullptr) << row.name;
            EXPECT_TRUE(row.askLabel.empty()) << row.name;
            continue;
        }
        ASSERT_NE(parser, nullptr) << row.name;
        EXPECT_EQ(parser->HasServerHost(), row.hostFilter) << row.name;
        EXPECT_FALSE(row.askLabel.empty()) << row.name;
    }
}

TEST(LogFormatTableTest, NamesReadInAnyLetterCase) {
    const struct {
        const char* name;
        std::optional<LogFormat> format;
    } cases[] = {{"common", LogFormat::Common},   {"W3C", LogFormat::W3C},
                 {"Windows", LogFormat::Windows}, {"iis", LogFormat::IIS},
                 {"PROMPT", LogFormat::Prompt},   {"", std::nullopt},
                 {"iis ", std::nullopt},          {"apache", std::nullopt}};
    // Letter case is ignored but blanks are not: "iis " fails like the empty or unknown names.
    for (const auto& c : cases) EXPECT_EQ(store::LogFormatFromName(c.name), c.format) << c.name;
    EXPECT_EQ(store::LogFormatNames("|", true), "common|w3c|windows|iis|prompt");
    // A value outside the listed formats is named "prompt".
    EXPECT_EQ(store::LogFormatName(static_cast<LogFormat>(9)), "prompt");
}

}  // namespace
}  // namespace quill::import
