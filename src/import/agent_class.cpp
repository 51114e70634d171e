/*
 * Marks user agents as robots and names their browser from generated pattern tables. The
 * constructor compiles the robot patterns into one RE2::Set, and the browser patterns into a
 * second set plus one RE2 per pattern. The browser set finds which patterns match; the single RE2
 * of the earliest match then supplies the capture groups for the family and version replacements.
 * If a set fails to compile, its flag stays false and queries answer "no robot" or kOtherBrowser.
 */
#include "import/agent_class.h"

#include <re2/re2.h>
#include <re2/set.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/strings.h"
#include "import/text_field.h"

namespace quill::import {

namespace {

// Entry i here is also pattern i of the browser set and element i of browserPatterns, because the
// constructor adds them in one loop.
struct BrowserPattern {
    std::string_view regex;
    std::string_view family;  // the family's replacement: "" takes group 1, "$1" … groups
    std::string_view major;   // the major version's replacement: "" takes group 2
};

#include "agent_patterns.inc"

RE2::Options PatternOptions() {
    RE2::Options o;
    // Agents are bytes (Windows-1252 as often as UTF-8): matched byte by byte.
    o.set_encoding(RE2::Options::EncodingLatin1);
    o.set_log_errors(false);
    // The browser set is large: room for its automaton, so that a match never falls back.
    o.set_max_mem(int64_t{256} << 20);
    return o;
}

// "$1" … "$9" in a replacement become the groups' texts.
std::string Substitute(std::string_view replacement, const std::vector<std::string>& groups) {
    // Example: "$1 Mobile" with groups {"Chrome"} gives "Chrome Mobile". A "$" not followed by 1
    // to 9 stays literal, and a reference past the last group adds nothing.
    std::string out;
    for (size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c == '$' && i + 1 < replacement.size() && replacement[i + 1] >= '1' &&
            replacement[i + 1] <= '9') {
            const size_t g = static_cast<size_t>(replacement[i + 1] - '1');
            if (g < groups.size()) out += groups[g];
            ++i;
        } else {
            out += c;
        }
    }
    return Trim(out);
}

}  // namespace

struct AgentClassifier::Sets {
    RE2::Set robots{PatternOptions(), RE2::UNANCHORED};
    RE2::Set browsers{PatternOptions(), RE2::UNANCHORED};
    std::vector<std::unique_ptr<RE2>> browserPatterns;
    bool robotsOk = false, browsersOk = false;
};

AgentClassifier::AgentClassifier() : m_sets(std::make_unique<Sets>()) {
    for (std::string_view p : kRobotPatterns) m_sets->robots.Add(p, nullptr);
    m_sets->robotsOk = m_sets->robots.Compile();
    for (const BrowserPattern& p : kBrowserPatterns) {
        m_sets->browsers.Add(p.regex, nullptr);
        m_sets->browserPatterns.push_back(std::make_unique<RE2>(p.regex, PatternOptions()));
    }
    m_sets->browsersOk = m_sets->browsers.Compile();
}

AgentClassifier::~AgentClassifier() = default;

const AgentClassifier& AgentClassifier::Instance() {
    // A function-local static is built once, and its initialisation is thread-safe.
    static const AgentClassifier classifier;
    return classifier;
}

bool AgentClassifier::IsRobot(std::string_view agent) const {
    // "-" is how logs write an absent agent.
    if (agent.empty() || agent == "-" || !m_sets->robotsOk) return false;
    return m_sets->robots.Match(agent, nullptr);
}

std::string AgentClassifier::BrowserOf(std::string_view agent) const {
    if (agent.empty() || agent == "-" || !m_sets->browsersOk) return kOtherBrowser;
    std::vector<int> matches;
    if (!m_sets->browsers.Match(agent, &matches) || matches.empty()) return kOtherBrowser;
    // The file's order decides: its first pattern that matches names the browser.
    const size_t index = static_cast<size_t>(*std::min_element(matches.begin(), matches.end()));
    const RE2& re = *m_sets->browserPatterns[index];
    // The count is capped at 9 because Substitute knows only $1 to $9.
    const int n = std::min(re.NumberOfCapturingGroups(), 9);
    std::vector<re2::StringPiece> pieces(static_cast<size_t>(n) + 1);
    // A set reports only which patterns matched, so the chosen pattern runs again for its groups.
    // Piece 0 is the whole match.
    if (!re.Match(agent, 0, agent.size(), RE2::UNANCHORED, pieces.data(), n + 1))
        return kOtherBrowser;
    std::vector<std::string> groups;
    for (int i = 1; i <= n; ++i) groups.emplace_back(pieces[i].data(), pieces[i].size());
    const BrowserPattern& p = kBrowserPatterns[index];
    // Example: empty replacements with groups {"Firefox", "128"} give "Firefox 128".
    std::string family = p.family.empty() ? (groups.empty() ? std::string() : Trim(groups[0]))
                                          : Substitute(p.family, groups);
    std::string major = p.major.empty() ? (groups.size() > 1 ? Trim(groups[1]) : std::string())
                                        : Substitute(p.major, groups);
    // A pattern that names "Other" is treated like no match.
    if (family.empty() || family == kOtherBrowser) return kOtherBrowser;
    if (!major.empty()) family += " " + major;
    return FieldText(family, kBrowserSize);
}

AgentClass AgentClassifier::Classify(std::string_view agent) const {
    return {IsRobot(agent), BrowserOf(agent)};
}

}  // namespace quill::import
