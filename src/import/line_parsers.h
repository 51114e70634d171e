// The four access-log line formats: each parser turns one line into the raw values of a
// hit, or says why the line gives none. Date, time, file name, file type and platform come
// out in their stored form; the host is classified later (it needs the DNS cache).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/date_time.h"
#include "import/classify.h"
#include "store/log_formats.h"

namespace quill::import {

// The formats and their codes (store/log_formats.h); MakeLineParser has one parser for
// each but Prompt.
using store::LogFormat;

struct RawHit {
    std::string host;
    Date date;
    TimeOfDay time;
    std::string fileName;  // cut by CleanName
    std::string fileType;  // ".html", lower case
    std::string resultCode;
    int64_t bytes = 0;
    std::string referrer;
    std::string platform;
    std::string serverHost;  // Windows and IIS: compared by the host-name filter
    // The user agent's class (agent_class.h), set only by a parser that classifies agents.
    bool isRobot = false;
    std::string browser;
};

enum class LineKind {
    Hit,      // `hit` holds the values
    NotAHit,  // empty line, directive, server event: nothing to store and nothing wrong
    Dropped,  // a line that should have been a hit but cannot be read; `reason` says why
};

struct ParserOptions {
    bool modernPlatforms = true;  // the ModernPlatforms setting (PlatformOf)
    bool classifyAgents = false;  // fill RawHit::isRobot and ::browser
};

class LineParser {
public:
    explicit LineParser(ParserOptions options = {}) : m_options(options) {}
    virtual ~LineParser() = default;
    // `line` has no line end. `reason` is set for Dropped (a short text, no line number).
    virtual LineKind Parse(std::string_view line, RawHit& hit, std::string& reason) = 0;
    // Whether the format's lines carry a server host for the host-name filter.
    virtual bool HasServerHost() const { return false; }
    // False where a visitor made of digits without "." is no address to look up (W3C).
    virtual bool DotlessNumbersAreAddresses() const { return true; }

protected:
    // How the agent reads in the format's field: as written, or with "+" for its blanks (W3C).
    enum class AgentSpelling { AsWritten, PlusForBlank };
    // The platform and the class of the agent whose field in the line reads `written`: the
    // platform rule applied to the agent field alone. Agents repeat from line to line, so
    // each distinct one is judged once (the memo starts afresh past a bound).
    void DescribeAgent(RawHit& hit, std::string_view written,
                       AgentSpelling spelling = AgentSpelling::AsWritten);
    // The same for a line whose agent field stands between quotes at [agentBegin, agentEnd)
    // (npos when it has no closing quote) and reads `agent` unescaped: the platform is
    // PlatformOf(line), with the agent's part of the answer from the memo.
    void DescribeLineAgent(RawHit& hit, std::string_view line, size_t agentBegin, size_t agentEnd,
                           std::string_view agent);
    // The class of a hit whose format gives no agent.
    void SetClass(RawHit& hit, bool robot, const std::string& browser) const;

    ParserOptions m_options;

private:
    // What is known of one agent field. The memo is keyed by the field as written; the class
    // is judged from the agent it reads (unescaped, or "+" read as blanks), which each parser
    // derives from the written field alone.
    struct AgentFacts {
        PlatformSigns signs;
        bool robot = false;
        std::string browser;
    };
    // `agent` is what `written` reads; `spelling` says how, when `agent` is not given.
    const AgentFacts& FactsOf(std::string_view written, std::optional<std::string_view> agent,
                              AgentSpelling spelling);

    std::unordered_map<std::string, AgentFacts> m_agents;
    std::string m_agentKey;
};

// The parser of a format; nullptr for Prompt, which has none.
std::unique_ptr<LineParser> MakeLineParser(LogFormat format, ParserOptions options = {});

// The Common tokenizer: host, date (rewritten "mm/day/year" when the month name is known),
// time, request path, status, bytes, referrer, agent; fewer when the line ends early.
// A request that closes before any blank (nginx writes "-" for one it could not read) has
// an empty path. Inside quoted fields \" and \\ (as Apache escapes them) do not end the
// field and come out unescaped.
std::vector<std::string> TokenizeCommonLine(std::string_view line);
// The same as views of the line or of the buffers beside them, reusing the buffers.
struct CommonTokens {
    std::vector<std::string_view> t;
    std::string date, path, referrer, agent;
    // Where the agent stands in the line, between its quotes and as written (npos if it has
    // no closing quote).
    size_t agentBegin = std::string_view::npos, agentEnd = std::string_view::npos;
};
void TokenizeCommonLine(std::string_view line, CommonTokens& tokens);

// The W3C parser keeps the declared field names and the #Date directive between lines.
class W3CLineParser : public LineParser {
public:
    using LineParser::LineParser;
    bool DotlessNumbersAreAddresses() const override { return false; }
    LineKind Parse(std::string_view line, RawHit& hit, std::string& reason) override;
    // Reads a "#Fields: " line into the field-name list (used before the first data line so
    // that lines ahead of the first #Fields line take its layout).
    void ParseFieldsLine(std::string_view line);
    static bool IsFieldsLine(std::string_view line);
    const std::vector<std::string>& fields() const { return m_fields; }

private:
    int IndexOf(std::string_view name) const;
    void UpdateIndexes();
    std::vector<std::string> m_fields;
    int m_ip = -1, m_date = -1, m_time = -1, m_status = -1, m_bytes = -1, m_referrer = -1,
        m_stem = -1, m_agent = -1;
    // The latest #Date, for the lines while the current #Fields declares no date.
    std::optional<Date> m_directiveDate;
    TimeOfDay m_previousTime;
    std::vector<std::string_view> m_values;
};

}  // namespace quill::import
