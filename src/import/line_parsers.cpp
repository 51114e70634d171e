/*
 * Turns single access-log lines into RawHit records for four formats. Each parse answers Hit,
 * NotAHit (blank lines, directives, server events) or Dropped with a reason. MakeLineParser picks
 * the parser for a format. W3CLineParser carries its #Fields layout, the last #Date and the last
 * time from line to line, so one instance must see a file's lines in order. All parsers share the
 * base class's agent cache, so a repeated agent text is judged once.
 */
#include "import/line_parsers.h"

#include <algorithm>

#include "base/strings.h"
#include "import/agent_class.h"
#include "import/classify.h"
#include "import/text_field.h"

namespace quill::import {

namespace {

// Month number "01".."12" of a three-letter month name in any letter case; "" when unknown.
std::string MonthNumber(std::string_view name) {
    // MonthFromAbbrev gives 0 for an unknown name, and the size check refuses any name that is not
    // exactly three characters.
    int m = MonthFromAbbrev(name);
    if (m == 0 || name.size() != 3) return {};
    // Two digits, tens then units: March (3) gives "03", October (10) gives "10".
    return {static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10)};
}

// Fills hit only when both parts read, and the reason quotes at most the first 40 characters of
// the bad text.
bool ReadDateTime(std::string_view dateText, std::string_view timeText, RawHit& hit,
                  std::string& reason) {
    auto date = ParseSlashDate(dateText);
    if (!date) {
        reason = "date not readable: \"" + std::string(dateText.substr(0, 40)) + "\"";
        return false;
    }
    auto time = ParseTime(timeText);
    if (!time) {
        reason = "time not readable: \"" + std::string(timeText.substr(0, 40)) + "\"";
        return false;
    }
    hit.date = *date;
    hit.time = *time;
    return true;
}

// A field counts only when a separator follows it; text after the last one is ignored.
void SplitTerminated(std::string_view line, char sep, std::vector<std::string_view>& fields) {
    fields.clear();
    size_t start = 0;
    // With ',' as separator, "a,b,c" yields a and b; two separators in a row give an empty field,
    // and a line without any gives no fields.
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == sep) {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
}

std::string_view TrimView(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool IsBlankLine(std::string_view line) {
    return TrimView(line).empty();
}

// FILE_NAME and FILE_TYPE of a request path: the type comes from the whole cleaned name,
// before the name is cut to its field size.
void SetPath(RawHit& hit, std::string_view rawPath) {
    // Cutting first could cut away the extension of a long name and change its type.
    const std::string name = FieldText(CleanName(rawPath));
    hit.fileType = FileTypeOf(Extension(name));
    hit.fileName = CutToChars(name, kFileNameSize);
}

// The first double quote that is not escaped as \" (a backslash itself is written \\).
size_t FindClosingQuote(std::string_view text) {
    // A backslash before a quote or before another backslash skips the pair, so after a doubled
    // backslash the next quote still closes the field.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
            ++i;
        else if (text[i] == '"')
            return i;
    }
    return std::string_view::npos;
}

// A quoted field's text with \" and \\ read back; a view of `text` when there is nothing
// to unescape, else of `buffer`.
std::string_view Unescaped(std::string_view text, std::string& buffer) {
    // Text without any backslash is returned as it is, with no copy; otherwise the view points
    // into buffer and lasts only until buffer changes.
    if (text.find('\\') == std::string_view::npos) return text;
    buffer.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
            ++i;
        buffer += text[i];
    }
    return buffer;
}

// Reads the common and combined layout from the slots of TokenizeCommonLine: host, date, time,
// path, status, bytes, referrer and agent in slots 0 to 7.
class CommonLineParser : public LineParser {
public:
    using LineParser::LineParser;
    LineKind Parse(std::string_view line, RawHit& hit, std::string& reason) override {
        if (IsBlankLine(line)) return LineKind::NotAHit;
        TokenizeCommonLine(line, m_tokens);
        const std::vector<std::string_view>& t = m_tokens.t;
        // The tokenizer stops at the first part it cannot find, so a short line yields fewer
        // slots; only host, date and time are required.
        if (t.size() < 3) {
            reason = "no date and time";
            return LineKind::Dropped;
        }
        if (!ReadDateTime(t[1], t[2], hit, reason)) return LineKind::Dropped;
        hit.host = FieldText(t[0]);
        // Every field below is set on each path, the missing ones to empty or 0, so none keeps
        // what the hit held before.
        if (t.size() > 3) {
            SetPath(hit, t[3]);
        } else {
            hit.fileName.clear();
            hit.fileType.clear();
        }
        hit.referrer = t.size() > 6 ? FieldText(t[6], kReferrerSize) : std::string();
        hit.resultCode = t.size() > 4 ? FieldText(t[4], kResultCodeSize) : std::string();
        hit.bytes = 0;
        // A "-" or unreadable byte count is stored as 0 rather than dropping the line.
        if (t.size() > 5 && t[5] != "-") {
            long long v = 0;
            if (ParseInt(t[5], v)) hit.bytes = v;
        }
        // The agent's offsets let DescribeLineAgent cache by the agent text; without a closed
        // agent they are npos and the whole line is judged.
        DescribeLineAgent(hit, line, m_tokens.agentBegin, m_tokens.agentEnd,
                          t.size() > 7 ? t[7] : std::string_view());
        return LineKind::Hit;
    }

private:
    CommonTokens m_tokens;
};

// Reads tab-terminated lines: field 0 holds date and time separated by a blank, 1 the visitor, 2
// the server host, 6 the path, 7 the referrer, 9 the agent, 10 the status and 11 the bytes.
class WindowsLineParser : public LineParser {
public:
    using LineParser::LineParser;
    bool HasServerHost() const override { return true; }
    LineKind Parse(std::string_view line, RawHit& hit, std::string& reason) override {
        if (IsBlankLine(line)) return LineKind::NotAHit;
        SplitTerminated(line, '\t', m_fields);
        if (m_fields.empty()) {
            reason = "no tab-separated fields";
            return LineKind::Dropped;
        }
        std::string_view stamp = m_fields[0];
        auto blank = stamp.find(' ');
        if (blank == std::string_view::npos) {
            reason = "no date and time";
            return LineKind::Dropped;
        }
        // The date is checked before the field count, so a short line with a bad stamp reports the
        // date.
        if (!ReadDateTime(stamp.substr(0, blank), TrimView(stamp.substr(blank + 1)), hit, reason))
            return LineKind::Dropped;
        if (m_fields.size() < 12) {
            reason = std::to_string(m_fields.size()) + " fields, 12 needed";
            return LineKind::Dropped;
        }
        long long bytes = 0;
        // Unlike the common layout, a byte count that is not a number drops the line.
        if (!ParseInt(m_fields[11], bytes)) {
            reason = "bytes not a number: \"" + std::string(m_fields[11].substr(0, 20)) + "\"";
            return LineKind::Dropped;
        }
        hit.host = FieldText(m_fields[1]);
        hit.serverHost = FieldText(m_fields[2]);
        SetPath(hit, m_fields[6]);
        hit.referrer = FieldText(m_fields[7], kReferrerSize);
        DescribeAgent(hit, m_fields[9]);
        hit.resultCode = FieldText(m_fields[10], kResultCodeSize);
        hit.bytes = bytes;
        return LineKind::Hit;
    }

private:
    std::vector<std::string_view> m_fields;
};

// Reads comma-terminated lines with blanks trimmed from each field: 0 visitor, 2 date, 3 time, 6
// server host, 9 bytes, 10 status, 13 path, and optionally 15 agent and 16 referrer.
class IISLineParser : public LineParser {
public:
    using LineParser::LineParser;
    bool HasServerHost() const override { return true; }
    LineKind Parse(std::string_view line, RawHit& hit, std::string& reason) override {
        if (IsBlankLine(line)) return LineKind::NotAHit;
        SplitTerminated(line, ',', m_fields);
        for (auto& f : m_fields) f = TrimView(f);
        if (m_fields.size() < 4) {
            reason = "no date and time";
            return LineKind::Dropped;
        }
        if (!ReadDateTime(m_fields[2], m_fields[3], hit, reason)) return LineKind::Dropped;
        if (m_fields.size() < 14) {
            reason = std::to_string(m_fields.size()) + " fields, 14 needed";
            return LineKind::Dropped;
        }
        long long bytes = 0;
        if (!ParseInt(m_fields[9], bytes)) {
            reason = "bytes not a number: \"" + std::string(m_fields[9].substr(0, 20)) + "\"";
            return LineKind::Dropped;
        }
        hit.host = FieldText(m_fields[0]);
        hit.serverHost = FieldText(m_fields[6]);
        SetPath(hit, m_fields[13]);
        // A line without the agent field reads as one whose agent is "-".
        DescribeAgent(hit, m_fields.size() >= 16 ? m_fields[15] : std::string_view("-"));
        hit.referrer =
            FieldText(m_fields.size() >= 17 ? m_fields[16] : std::string_view("-"), kReferrerSize);
        hit.resultCode = FieldText(m_fields[10], kResultCodeSize);
        hit.bytes = bytes;
        return LineKind::Hit;
    }

private:
    std::vector<std::string_view> m_fields;
};

}  // namespace

// Cuts one part at a time from rest, left to right, and returns at the first part it cannot find,
// leaving t with the slots read so far. Views in t point into line or into the buffers of tokens,
// so they last only until the next call with the same tokens.
void TokenizeCommonLine(std::string_view line, CommonTokens& tokens) {
    std::vector<std::string_view>& t = tokens.t;
    t.clear();
    tokens.agentBegin = tokens.agentEnd = std::string_view::npos;
    std::string_view rest = line;
    // Finds c in rest, keeps the text before it as the next slot when keep is set, and drops
    // everything through c.
    auto take = [&](char c, bool keep) -> bool {
        auto p = rest.find(c);
        if (p == std::string_view::npos) return false;
        if (keep) t.emplace_back(rest.substr(0, p));
        rest.remove_prefix(p + 1);
        return true;
    };
    if (!take(' ', true)) return;   // host
    if (!take(' ', false)) return;  // identity
    if (!take('[', false)) return;  // user, whatever it holds
    {
        // The date runs to the first colon: 05/Mar/2021:13:55:36 gives 05/Mar/2021, which is
        // rewritten month first as 03/05/2021.
        auto colon = rest.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view date = rest.substr(0, colon);
        auto s1 = date.find('/');
        std::string& text = tokens.date;
        // Dates that do not split into day, known month and year are passed on as their remaining
        // text, for ReadDateTime to judge.
        if (s1 == std::string_view::npos) {
            text.assign(date);
        } else {
            std::string_view day = date.substr(0, s1), after = date.substr(s1 + 1);
            auto s2 = after.find('/');
            if (s2 == std::string_view::npos) {
                text.assign(after);
            } else {
                std::string_view month = after.substr(0, s2), year = after.substr(s2 + 1);
                std::string number = MonthNumber(month);
                if (number.empty()) {
                    text.assign(year);
                } else {
                    text.assign(number).append("/").append(day).append("/").append(year);
                }
            }
        }
        t.push_back(text);
        rest.remove_prefix(colon + 1);
    }
    if (!take(' ', true)) return;   // time
    if (!take('"', false)) return;  // zone and "]"
    const size_t close = FindClosingQuote(rest);
    const size_t blank = rest.find(' ');
    // A quote before the first blank means the request is a single word, such as "-", and it gets
    // an empty path slot.
    if (close != std::string_view::npos && (blank == std::string_view::npos || close < blank)) {
        // A request without path ("-" where the server could not read one).
        t.emplace_back();
        rest.remove_prefix(close + 1);
        if (rest.empty() || rest.front() != ' ') return;
        rest.remove_prefix(1);
    } else {
        if (!take(' ', false)) return;  // method
        auto p = rest.find(' ');
        if (p == std::string_view::npos) return;
        t.push_back(Unescaped(rest.substr(0, p), tokens.path));
        rest.remove_prefix(p + 1);
        // The end of the protocol: the first unescaped quote followed by a blank.
        for (;;) {
            const size_t q = FindClosingQuote(rest);
            if (q == std::string_view::npos) return;
            rest.remove_prefix(q + 1);
            // A quote not followed by a blank is taken as part of the protocol. A line that ends
            // right after the request keeps only host, date, time and path.
            if (!rest.empty() && rest.front() == ' ') break;
        }
        rest.remove_prefix(1);
    }
    {
        // status; a line that ends after it (no bytes) keeps the status as written
        auto p = rest.find(' ');
        if (p == std::string_view::npos) {
            if (!Trim(rest).empty()) t.push_back(TrimView(rest));
            return;
        }
        t.emplace_back(rest.substr(0, p));
        rest.remove_prefix(p + 1);
    }
    {
        auto p = rest.find(' ');
        if (p != std::string_view::npos) {
            t.emplace_back(rest.substr(0, p));
            rest.remove_prefix(p + 1);
        } else if (!rest.empty()) {
            t.push_back(TrimView(rest));
            return;
        } else {
            return;
        }
    }
    if (!take('"', false)) return;
    {
        const size_t q = FindClosingQuote(rest);  // referrer
        if (q == std::string_view::npos) return;
        t.push_back(Unescaped(rest.substr(0, q), tokens.referrer));
        rest.remove_prefix(q + 1);
    }
    if (!take('"', false)) return;
    {
        const size_t q = FindClosingQuote(rest);  // agent
        // An agent without its closing quote takes the trimmed rest of the line and leaves both
        // offsets at npos.
        if (q != std::string_view::npos) {
            t.push_back(Unescaped(rest.substr(0, q), tokens.agent));
            // rest is a view into line, so the pointer difference is the offset just past the
            // agent's opening quote, and agentEnd is the offset of its closing quote.
            tokens.agentBegin = static_cast<size_t>(rest.data() - line.data());
            tokens.agentEnd = tokens.agentBegin + q;
        } else if (!rest.empty())
            t.push_back(Unescaped(TrimView(rest), tokens.agent));
    }
}

std::vector<std::string> TokenizeCommonLine(std::string_view line) {
    CommonTokens tokens;
    TokenizeCommonLine(line, tokens);
    return {tokens.t.begin(), tokens.t.end()};
}

bool W3CLineParser::IsFieldsLine(std::string_view line) {
    return line.size() >= 9 && IStartsWith(line.substr(0, 9), "#fields: ");
}

// Replaces the whole layout, so a later #Fields line changes how the following lines are read.
void W3CLineParser::ParseFieldsLine(std::string_view line) {
    m_fields.clear();
    for (const std::string& word : Split(line, ' ')) {
        std::string w = Trim(word);
        if (w.empty() || IEquals(w, "#fields:")) continue;
        m_fields.push_back(std::move(w));
    }
    UpdateIndexes();
}

int W3CLineParser::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (IEquals(m_fields[i], name)) return static_cast<int>(i);
    return -1;
}

void W3CLineParser::UpdateIndexes() {
    m_ip = IndexOf("c-ip");
    m_date = IndexOf("date");
    m_time = IndexOf("time");
    m_status = IndexOf("sc-status");
    m_bytes = IndexOf("sc-bytes");
    m_referrer = IndexOf("cs(referer)");
    m_stem = IndexOf("cs-uri-stem");
    m_agent = IndexOf("cs(user-agent)");
}

LineKind W3CLineParser::Parse(std::string_view line, RawHit& hit, std::string& reason) {
    // #Fields and #Date must be handled before the '#' test below, which would skip them as
    // comments.
    if (IsFieldsLine(line)) {
        ParseFieldsLine(line);
        return LineKind::NotAHit;
    }
    if (line.size() >= 6 && IStartsWith(line, "#date:")) {
        // Remembered whatever the current #Fields says: a server restarted with fields
        // without date takes the latest #Date. An unreadable one leaves the lines after it
        // without a date: they are dropped.
        std::string_view rest;
        // The date is the first word after the directive: "#Date: 2021-03-05 10:00:00" gives
        // 2021-03-05.
        if (auto b = line.find(' '); b != std::string_view::npos) rest = line.substr(b + 1);
        rest = TrimView(rest);
        if (auto b = rest.find(' '); b != std::string_view::npos) rest = rest.substr(0, b);
        m_directiveDate = ParseYmdDate(rest);
        return LineKind::NotAHit;
    }
    static constexpr std::string_view kEvents[] = {"site-start",
                                                   "site-stop",
                                                   "periodic-log",
                                                   "logging-interval-start",
                                                   "logging-interval-stop",
                                                   "reset-interval-start",
                                                   "reset-interval-stop"};
    const std::string lower = ToLower(line);
    // Any line that holds one of these words anywhere, in any letter case, is taken as a server
    // event and skipped.
    for (std::string_view e : kEvents)
        if (lower.find(e) != std::string::npos) return LineKind::NotAHit;
    if (IsBlankLine(line) || line.front() == '#') return LineKind::NotAHit;

    m_values.clear();
    size_t i = 0;
    // Values are split at runs of blanks, so doubled blanks make no empty values, unlike
    // SplitTerminated.
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) m_values.push_back(TrimView(line.substr(start, i - start)));
    }
    if (m_fields.empty()) {
        reason = "no #Fields line declares the layout";
        return LineKind::Dropped;
    }
    // Every data line must have exactly one value per declared column, e.g. "8 values for 9
    // fields".
    if (m_values.size() != m_fields.size()) {
        reason = std::to_string(m_values.size()) + " values for " +
                 std::to_string(m_fields.size()) + " fields";
        return LineKind::Dropped;
    }
    auto value = [&](int index) { return index >= 0 ? m_values[index] : std::string_view(); };

    // A declared date column wins over #Date, and a bad value there drops the line even when a
    // #Date was read.
    const std::optional<Date> date = m_date >= 0 ? ParseYmdDate(value(m_date)) : m_directiveDate;
    if (!date) {
        reason = m_date >= 0
                     ? "date not readable: \"" + std::string(value(m_date).substr(0, 40)) + "\""
                     : std::string("no date (no date field and no readable #Date line)");
        return LineKind::Dropped;
    }
    // Without a time column, the line takes the last time this parser read, whatever layout that
    // line had.
    if (m_time >= 0) {
        auto time = ParseTime(value(m_time));
        if (!time) {
            reason = "time not readable: \"" + std::string(value(m_time).substr(0, 40)) + "\"";
            return LineKind::Dropped;
        }
        m_previousTime = *time;
    }
    hit.date = *date;
    hit.time = m_previousTime;
    hit.host = FieldText(value(m_ip));
    SetPath(hit, value(m_stem));
    hit.resultCode = FieldText(value(m_status), kResultCodeSize);
    long long bytes = 0;
    hit.bytes = ParseInt(value(m_bytes), bytes) ? bytes : 0;
    hit.referrer = FieldText(value(m_referrer), kReferrerSize);
    // W3C logs write the agent's blanks as "+".
    if (m_agent >= 0) {
        DescribeAgent(hit, value(m_agent), AgentSpelling::PlusForBlank);
    } else {
        // With no agent column, the platform is Other/Unknown and, when agents are classified, the
        // hit is no robot and gets kOtherBrowser.
        hit.platform = "Other/Unknown";
        SetClass(hit, false, kOtherBrowser);
    }
    return LineKind::Hit;
}

// Looks the written agent text up in the per-parser cache. A miss works out its platform signs
// and, when classifyAgents is on, its robot flag and browser. The cache is emptied whole at 100000
// agents, so the returned reference is good only until the next call.
const LineParser::AgentFacts& LineParser::FactsOf(std::string_view written,
                                                  std::optional<std::string_view> agent,
                                                  AgentSpelling spelling) {
    m_agentKey.assign(written);
    auto it = m_agents.find(m_agentKey);
    if (it != m_agents.end()) return it->second;
    if (m_agents.size() >= 100000) m_agents.clear();
    AgentFacts facts;
    facts.signs = PlatformSignsOf(written);
    if (m_options.classifyAgents) {
        std::string read;
        // Without an unescaped agent from the tokenizer, the written text is classified, with '+'
        // turned back into blanks for W3C spelling; the platform signs always come from the
        // written text.
        if (!agent) {
            read.assign(written);
            if (spelling == AgentSpelling::PlusForBlank)
                std::replace(read.begin(), read.end(), '+', ' ');
            agent = read;
        }
        AgentClass c = AgentClassifier::Instance().Classify(*agent);
        facts.robot = c.robot;
        facts.browser = std::move(c.browser);
    }
    return m_agents.emplace(m_agentKey, std::move(facts)).first->second;
}

void LineParser::SetClass(RawHit& hit, bool robot, const std::string& browser) const {
    if (!m_options.classifyAgents) return;
    hit.isRobot = robot;
    hit.browser = browser;
}

void LineParser::DescribeAgent(RawHit& hit, std::string_view written, AgentSpelling spelling) {
    const AgentFacts& facts = FactsOf(written, std::nullopt, spelling);
    hit.platform = PlatformNamed(facts.signs, m_options.modernPlatforms);
    SetClass(hit, facts.robot, facts.browser);
}

// Only the agent part is cached. The signs of the text before and after it are worked out for
// every line and joined with the agent's, so a sign anywhere in the line still counts.
void LineParser::DescribeLineAgent(RawHit& hit, std::string_view line, size_t agentBegin,
                                   size_t agentEnd, std::string_view agent) {
    // An agentEnd beyond the line also takes this path, so offsets that do not fit this line never
    // slice out of range.
    if (agentBegin == std::string_view::npos || agentEnd > line.size()) {
        // No closed agent field to remember: such lines are judged one by one.
        hit.platform = PlatformOf(line, m_options.modernPlatforms);
        if (m_options.classifyAgents) {
            AgentClass c = AgentClassifier::Instance().Classify(agent);
            SetClass(hit, c.robot, c.browser);
        }
        return;
    }
    // The agent is most of the line and repeats from line to line; the quotes around it keep
    // any sign from reaching across (PlatformSigns).
    const AgentFacts& facts =
        FactsOf(line.substr(agentBegin, agentEnd - agentBegin), agent, AgentSpelling::AsWritten);
    const PlatformSigns signs = PlatformSignsOf(line.substr(0, agentBegin)) | facts.signs |
                                PlatformSignsOf(line.substr(agentEnd));
    hit.platform = PlatformNamed(signs, m_options.modernPlatforms);
    SetClass(hit, facts.robot, facts.browser);
}

// Prompt, and any value outside the switch, gives nullptr, so the format must be settled before a
// parser is made.
std::unique_ptr<LineParser> MakeLineParser(LogFormat format, ParserOptions options) {
    switch (format) {
        case LogFormat::Common:
            return std::make_unique<CommonLineParser>(options);
        case LogFormat::W3C:
            return std::make_unique<W3CLineParser>(options);
        case LogFormat::Windows:
            return std::make_unique<WindowsLineParser>(options);
        case LogFormat::IIS:
            return std::make_unique<IISLineParser>(options);
        case LogFormat::Prompt:
            break;
    }
    return nullptr;
}

}  // namespace quill::import
