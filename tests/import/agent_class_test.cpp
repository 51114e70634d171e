// Robots and browsers of real user agents, as servers log them today.
#include "import/agent_class.h"

#include <gtest/gtest.h>

namespace quill::import {
namespace {

// One expectation per user agent: whether it counts as a robot, and its browser name with only the
// major version, as curl/8.5.0 becomes "curl 8".
struct AgentCase {
    const char* agent;
    bool robot;
    const char* browser;
};

// Several strings also carry tokens of other browsers, such as a crawler token inside a full
// mobile browser string, or generic engine tokens ahead of the real browser's own. Each expected
// name is the most specific token, so the order in which tokens are checked decides these cases.
// Both "-" and the empty string give "Other" and no robot.
const AgentCase kAgents[] = {
    {"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", true,
     "Googlebot 2"},
    {"Mozilla/5.0 (Linux; Android 6.0.1; Nexus 5X Build/MMB29P) AppleWebKit/537.36 (KHTML, like "
     "Gecko) Chrome/131.0.6778.69 Mobile Safari/537.36 (compatible; Googlebot/2.1; "
     "+http://www.google.com/bot.html)",
     true, "Googlebot 2"},
    {"Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)", true, "bingbot 2"},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; GPTBot/1.2; "
     "+https://openai.com/gptbot)",
     true, "GPTBot 1"},
    {"curl/8.5.0", true, "curl 8"},
    {"python-requests/2.31.0", true, "Python Requests 2"},
    {"Wget/1.21.4", true, "Wget 1"},
    {"Mozilla/5.0 (compatible; AhrefsBot/7.0; +http://ahrefs.com/robot/)", true, "AhrefsBot 7"},
    {"Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)", true, "YandexBot 3"},
    {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "HeadlessChrome/120.0.6099.109 Safari/537.36",
     true, "HeadlessChrome 120"},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:128.0) Gecko/20100101 Firefox/128.0", false,
     "Firefox 128"},
    {"Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:127.0) Gecko/20100101 Firefox/127.0", false,
     "Firefox 127"},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/131.0.0.0 Safari/537.36",
     false, "Chrome 131"},
    {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "Version/17.4.1 Safari/605.1.15",
     false, "Safari 17"},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0",
     false, "Edge 131"},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
     "Gecko) Version/17.5 Mobile/15E148 Safari/604.1",
     false, "Mobile Safari 17"},
    {"Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/131.0.0.0 Mobile Safari/537.36",
     false, "Chrome Mobile 131"},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/130.0.0.0 Safari/537.36 OPR/115.0.0.0",
     false, "Opera 115"},
    {"Mozilla/5.0 (Linux; Android 14; SAMSUNG SM-S918B) AppleWebKit/537.36 (KHTML, like Gecko) "
     "SamsungBrowser/25.0 Chrome/121.0.0.0 Mobile Safari/537.36",
     false, "Samsung Internet 25"},
    {"Mozilla/5.0 (Windows NT 10.0; Trident/7.0; rv:11.0) like Gecko", false, "IE 11"},
    {"-", false, "Other"},
    {"", false, "Other"},
};

TEST(AgentClassTest, RealAgents) {
    // Instance returns one shared classifier, and every case here uses it.
    const AgentClassifier& classifier = AgentClassifier::Instance();
    for (const AgentCase& c : kAgents) {
        // SCOPED_TRACE adds the agent text to any failure inside this loop, so a failure shows
        // which string went wrong.
        SCOPED_TRACE(c.agent);
        const AgentClass got = classifier.Classify(c.agent);
        EXPECT_EQ(got.robot, c.robot);
        EXPECT_EQ(got.browser, c.browser);
    }
}

// Agents come in any bytes: Windows-1252 and broken UTF-8 neither fail the match nor leave
// the stored text invalid.
TEST(AgentClassTest, AgentBytesOutsideUtf8) {
    // The string ends in two bytes that are not valid UTF-8. The browser token before them must
    // still be found, and no robot flag may be set.
    const AgentClass got = AgentClassifier::Instance().Classify(
        "Mozilla/5.0 (Windows NT 10.0; rv:128.0) Gecko/20100101 "
        "Firefox/128.0 \xE9\xFF");
    EXPECT_FALSE(got.robot);
    EXPECT_EQ(got.browser, "Firefox 128");
}

}  // namespace
}  // namespace quill::import
