// Robots and browsers of user agents: the robot patterns of crawler-user-agents and the
// browser patterns of uap-core, compiled once per process into RE2 sets (a generated table,
// tools/agents). Thread-safe after construction; callers keep their own caches per distinct
// agent text (a set match costs microseconds).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quill::import {

// Size of LOG.BROWSER; "Other" when no pattern names the agent.
inline constexpr size_t kBrowserSize = 40;
inline constexpr const char* kOtherBrowser = "Other";

struct AgentClass {
    bool robot = false;
    std::string browser;  // "Firefox 128", "Chrome Mobile 131", "curl 8", "Other"
};

class AgentClassifier {
public:
    // The process's one classifier, compiled on first use.
    static const AgentClassifier& Instance();
    ~AgentClassifier();

    // An empty or "-" agent is no robot and "Other".
    AgentClass Classify(std::string_view agent) const;
    bool IsRobot(std::string_view agent) const;
    // The family of the first browser pattern that matches, with its major version.
    std::string BrowserOf(std::string_view agent) const;

private:
    AgentClassifier();
    struct Sets;
    std::unique_ptr<Sets> m_sets;
};

}  // namespace quill::import
