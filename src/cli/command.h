// The command-line front end: each command is a function over a parsed argument list.
// Commands print results on `out`, problems on `err`, and return the process exit code:
// 0 success, 1 failure of the work, 2 bad usage (unknown site, bad value, missing argument).
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/progress.h"

namespace quill::store {
class Workspace;
}  // namespace quill::store

namespace quill::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Declared options of one command; parsing refuses anything else.
struct OptionSpec {
    std::string name;        // without dashes: "site"
    bool takesValue = true;  // false for a flag such as --yes
    bool repeatable = false;
};

class Args {
public:
    // Parses `argv` (the words after the command name). Positional words are kept in order;
    // "--" ends the options. Returns false and sets `error` on an unknown option, a missing
    // value or a repeated single option.
    bool Parse(const std::vector<std::string>& argv, const std::vector<OptionSpec>& specs,
               std::string& error);
    bool Has(const std::string& name) const { return m_values.count(name) > 0; }
    std::optional<std::string> Value(const std::string& name) const;
    std::vector<std::string> Values(const std::string& name) const;
    const std::vector<std::string>& Positional() const { return m_positional; }

private:
    std::map<std::string, std::vector<std::string>> m_values;
    std::vector<std::string> m_positional;
};

struct Context {
    Context(std::ostream& o, std::ostream& e) : out(o), err(e) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    std::ostream& out;
    std::ostream& err;
    std::optional<std::string> workspaceDir;  // --workspace
    bool stdoutIsTerminal = false;
    bool stderrIsTerminal = false;
    // Opens the workspace (start-up steps). Commands that need it call this once.
    store::Workspace* OpenWorkspace();
    ~Context();

private:
    store::Workspace* m_workspace = nullptr;
};

using CommandFn = int (*)(Context& ctx, const std::vector<std::string>& argv);

struct Command {
    const char* name;
    const char* summary;  // one line for `quillorbit --help`
    CommandFn run;
};

// Every command, in the order `--help` lists them.
const std::vector<Command>& Commands();

// Runs the whole command line (without argv[0]); the program's exit code.
int RunCommandLine(Context& ctx, const std::vector<std::string>& argv);

// The --workspace DIR / --workspace=DIR options ahead of the command word (the last one
// counts): the one parser of them, for the command line and for the desktop program.
struct LeadingOptions {
    std::optional<std::string> workspace;
    size_t next = 0;            // index of the first other word; argv.size() when none
    bool missingValue = false;  // the last word is --workspace without its value
};
LeadingOptions ParseLeadingOptions(const std::vector<std::string>& argv);

// Parses argv against specs; on error (or --help) prints `usage` and returns false with the
// exit code in `exitCode`.
bool ParseOrUsage(Context& ctx, const std::vector<std::string>& argv, std::vector<OptionSpec> specs,
                  const char* usage, Args& args, int& exitCode);

// A progress bar on stderr when it is a terminal; plain log lines otherwise.
class TerminalProgress : public Progress {
public:
    explicit TerminalProgress(Context& ctx) : m_ctx(ctx) {}
    ~TerminalProgress() override;
    void SetCaption(const std::string& caption) override;
    void SetPercent(int percent) override;
    void Log(const std::string& line) override;
    void SetCount(int64_t done, int64_t total) override;
    void Waiting(const std::string& text) override;
    void Finish();

private:
    void Draw();
    Context& m_ctx;
    std::string m_caption;
    int m_percent = -1;
    int64_t m_done = 0, m_total = 0;
    bool m_drawn = false;
};

// While it lives, Ctrl+C cancels `progress` instead of ending the process, so that long
// work commits what it did.
class InterruptCancels {
public:
    explicit InterruptCancels(Progress& progress);
    ~InterruptCancels();
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

private:
    void (*m_previous)(int);
};

// The commands; each lives in <name>_command.cpp.
int SitesCommand(Context& ctx, const std::vector<std::string>& argv);
int SettingsCommand(Context& ctx, const std::vector<std::string>& argv);
int VerifyCommand(Context& ctx, const std::vector<std::string>& argv);
int ImportCommand(Context& ctx, const std::vector<std::string>& argv);
int PurgeCommand(Context& ctx, const std::vector<std::string>& argv);
int ResolveCommand(Context& ctx, const std::vector<std::string>& argv);
int DnsCommand(Context& ctx, const std::vector<std::string>& argv);
int WhoisCommand(Context& ctx, const std::vector<std::string>& argv);
int QueryCommand(Context& ctx, const std::vector<std::string>& argv);
int BookCommand(Context& ctx, const std::vector<std::string>& argv);
int ReportCommand(Context& ctx, const std::vector<std::string>& argv);
int ChartCommand(Context& ctx, const std::vector<std::string>& argv);
int MapImageCommand(Context& ctx, const std::vector<std::string>& argv);
int MapCommand(Context& ctx, const std::vector<std::string>& argv);
int ExportCommand(Context& ctx, const std::vector<std::string>& argv);
int FtpCommand(Context& ctx, const std::vector<std::string>& argv);
int MailCommand(Context& ctx, const std::vector<std::string>& argv);
int PublishCommand(Context& ctx, const std::vector<std::string>& argv);
int DocNamesCommand(Context& ctx, const std::vector<std::string>& argv);
int GeoipCommand(Context& ctx, const std::vector<std::string>& argv);

// WIDTHxHEIGHT of an image, each 50..10000 pixels.
bool ParseImageSize(const std::string& text, int& width, int& height);

}  // namespace quill::cli
