// Argument parsing, the command table and the dispatcher of the command-line front end.
#include <algorithm>
#include <iostream>

#include "base/short_date.h"
#include "cli/command.h"
#include "store/workspace.h"
#include "version.h"

namespace quill::cli {

// Fills m_values and m_positional afresh on each call, keeping every option's values in the order
// given. A word is an option only if it has at least three characters and starts with "--", so
// "-h", "-" and "--" stay out of that branch. A bare "--" ends option parsing and is not kept; any
// later "--" is dropped too. Every other word, and every word after "--", is positional. Returns
// false on the first error, with the message in error.
bool Args::Parse(const std::vector<std::string>& argv, const std::vector<OptionSpec>& specs,
                 std::string& error) {
    m_values.clear();
    m_positional.clear();
    bool optionsDone = false;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& word = argv[i];
        if (optionsDone || word.size() < 3 || word.compare(0, 2, "--") != 0) {
            if (word == "--") {
                optionsDone = true;
                continue;
            }
            m_positional.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        std::optional<std::string> inlineValue;
        // "--limit=5" splits into name "limit" and inline value "5"; a word with no "=" keeps its
        // whole name and has no inline value.
        if (size_t eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        auto spec = std::find_if(specs.begin(), specs.end(),
                                 [&](const OptionSpec& s) { return s.name == name; });
        if (spec == specs.end()) {
            error = "unknown option --" + name;
            return false;
        }
        // The check runs before the new value is stored, so the second "--yes" fails unless the
        // spec is repeatable, while repeatable options simply collect each value.
        if (m_values.count(name) && !spec->repeatable) {
            error = "option --" + name + " given twice";
            return false;
        }
        if (!spec->takesValue) {
            if (inlineValue) {
                error = "option --" + name + " takes no value";
                return false;
            }
            // A flag records the value "1", so Value() on a flag that was given returns "1".
            m_values[name].push_back("1");
            continue;
        }
        if (inlineValue) {
            m_values[name].push_back(*inlineValue);
        } else if (i + 1 < argv.size()) {
            // The next word is taken as the value whatever it looks like: in "--out --site" the
            // option out gets "--site".
            m_values[name].push_back(argv[++i]);
        } else {
            error = "option --" + name + " needs a value";
            return false;
        }
    }
    return true;
}

// For a repeatable option the last value given wins here; nullopt means the option never appeared.
std::optional<std::string> Args::Value(const std::string& name) const {
    auto it = m_values.find(name);
    if (it == m_values.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
}

// Returns every value in command-line order, or an empty vector when the option was not given.
std::vector<std::string> Args::Values(const std::string& name) const {
    auto it = m_values.find(name);
    return it == m_values.end() ? std::vector<std::string>{} : it->second;
}

// specs is taken by value so "help" can be added as a flag without touching the caller's list.
// Returning false means "stop and return exitCode": kExitUsage after a parse error (message and
// usage on err), kExitOk after --help (usage on out). A parse error wins over --help, so "--help
// --bogus" reports the bad option.
bool ParseOrUsage(Context& ctx, const std::vector<std::string>& argv, std::vector<OptionSpec> specs,
                  const char* usage, Args& args, int& exitCode) {
    specs.push_back({"help", false});
    std::string error;
    if (!args.Parse(argv, specs, error)) {
        ctx.err << "quillorbit: " << error << "\n" << usage;
        exitCode = kExitUsage;
        return false;
    }
    if (args.Has("help")) {
        ctx.out << usage;
        exitCode = kExitOk;
        return false;
    }
    return true;
}

// Only an opened workspace is reported on and torn down: startup warnings from the secret store
// are printed, Shutdown's status is ignored, and the owned pointer is deleted.
Context::~Context() {
    if (m_workspace) {
        // The secret store's note (no keyring: the file fallback); the tables' own failures
        // reach the user through the command that needed them.
        using Warning = store::Workspace::StartupWarning;
        for (const Warning& w : m_workspace->StartupWarnings())
            if (w.source == Warning::Source::SecretStore)
                err << "quillorbit: note: " << w.text << "\n";
        (void)m_workspace->Shutdown();
        delete m_workspace;
    }
}

// Opens the workspace at most once per Context and returns the cached pointer afterwards. On
// failure it prints why and returns nullptr without caching, so a later call tries again.
store::Workspace* Context::OpenWorkspace() {
    if (m_workspace) return m_workspace;
    // workspaceDir is whatever RunCommandLine copied from --workspace, if anything.
    auto root = store::Workspace::ResolveRoot(workspaceDir);
    auto* ws = new store::Workspace(root);
    // The active site's hits are read only by commands that ask for them, on a connection
    // of their own (OpenSite, Workspace::Connect): that is where a LOG whose indexes an
    // import has put off waits for them, and says so. Everything else (sites list,
    // settings, the DNS cache …) never waits for an import.
    ws->SetRestoreIndexesOnOpen(false);
    Status s;
    {
        // Opening the tables can mean upgrading them first.
        TerminalProgress progress(*this);
        s = ws->Startup(&progress);
    }
    // A missing installed table (countries, query book) leaves the rest usable.
    if (s.code() == StatusCode::kNotFound) {
        err << "quillorbit: warning: " << s.message() << "\n";
        s = Status::Ok();
    }
    if (!s.ok()) {
        err << "quillorbit: cannot open the workspace " << root.string() << ": " << s.message()
            << "\n";
        // The failed workspace is freed here because m_workspace was never set, so the destructor
        // will not see it.
        delete ws;
        return nullptr;
    }
    // A date format forced in the settings wins over LC_TIME's.
    if (!ws->settings().dateFormat.empty()) SetShortDatePattern(ws->settings().dateFormat);
    m_workspace = ws;
    return ws;
}

// Built once on first use, so the order here is the order of the help listing. RunCommandLine
// picks an entry by exact, case-sensitive name.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"sites", "list, add, edit, delete and select web sites", SitesCommand},
        {"settings", "show or change the application settings", SettingsCommand},
        {"import", "import access-log files (plain or zipped) into a site", ImportCommand},
        {"ftp", "browse a site's server, download (and import) its logs", FtpCommand},
        {"purge", "delete a site's hits, all or a date range", PurgeCommand},
        {"resolve", "resolve a site's visitor addresses by reverse DNS", ResolveCommand},
        {"geoip", "show the country-by-address database, or apply it to a site's hits",
         GeoipCommand},
        {"dns", "list, export, import or clean the shared DNS cache", DnsCommand},
        {"whois", "ask a whois server about a domain", WhoisCommand},
        {"query", "run SQL (with parameter macros) over a site's hits", QueryCommand},
        {"book", "list, show, save or delete queries of the query book", BookCommand},
        {"export", "save a site's hits as the log grid shows them (.xlsx, .csv, .htm)",
         ExportCommand},
        {"report", "build the HTML traffic report of a site", ReportCommand},
        {"mail", "mail a site's last report to its recipients; keep the recipient list",
         MailCommand},
        {"publish", "upload a site's last report to its publish directory on the server",
         PublishCommand},
        {"docnames", "build, empty or auto-name a site's list of document names", DocNamesCommand},
        {"chart", "draw a traffic chart of a site into an image file", ChartCommand},
        {"verify", "verify and repair every data table", VerifyCommand},
        {"map-image", "draw the world map into an image file", MapImageCommand},
        {"map", "draw the traffic map of a site into an image file", MapCommand},
    };
    return commands;
}

namespace {
void PrintHelp(std::ostream& out) {
    out << "Usage: quillorbit [--workspace DIR] [COMMAND [OPTIONS]]\n\n"
#ifdef QUILL_HAVE_DESKTOP
           "Without a command the desktop program opens.\n\n"
#else
           "This build has no desktop program: give a command.\n\n"
#endif
           "Commands:\n";
    for (const Command& c : Commands()) {
        std::string name = c.name;
        // Pads each name to ten columns so the summaries line up: "sites" becomes "sites" followed
        // by five blanks.
        name.resize(10, ' ');
        out << "  " << name << c.summary << "\n";
    }
    out << "\nGlobal options:\n"
           "  --workspace DIR  the workspace folder (default $QUILLORBIT_HOME, else\n"
           "                   $XDG_DATA_HOME/quillorbit)\n"
           "  --version        print the version\n"
           "  --help           this text; `quillorbit COMMAND --help` for a command\n";
}
}  // namespace

// Consumes any number of leading --workspace options, in either form, and stops at the first other
// word. options.next is left at that word's index; the last --workspace given wins. Example:
// ["--workspace", "/w", "sites", "list"] gives workspace "/w" and next 2.
LeadingOptions ParseLeadingOptions(const std::vector<std::string>& argv) {
    LeadingOptions options;
    size_t& i = options.next;
    for (; i < argv.size(); ++i) {
        const std::string& w = argv[i];
        if (w == "--workspace" && i + 1 < argv.size()) {
            options.workspace = argv[++i];
        } else if (w.rfind("--workspace=", 0) == 0) {
            // 12 is the length of "--workspace=", so "--workspace=" alone gives an empty path.
            options.workspace = w.substr(12);
        } else if (w == "--workspace") {
            // Only reached when "--workspace" is the last word, because the first branch takes the
            // separate-value form whenever a word follows.
            options.missingValue = true;
        } else {
            break;
        }
    }
    return options;
}

// Leading options come first, then --version, then --help or -h, and only in the position right
// after them. A missing command prints help on err with kExitUsage. Otherwise the named command
// runs with every word after its name.
int RunCommandLine(Context& ctx, const std::vector<std::string>& argv) {
    std::vector<std::string> rest;
    const LeadingOptions leading = ParseLeadingOptions(argv);
    if (leading.missingValue) {
        ctx.err << "quillorbit: option --workspace needs a value\n";
        return kExitUsage;
    }
    // Without --workspace, ctx.workspaceDir keeps the value it already had.
    if (leading.workspace) ctx.workspaceDir = leading.workspace;
    const size_t i = leading.next;
    if (i < argv.size() && argv[i] == "--version") {
        ctx.out << "quillorbit " << kVersionString << "\n";
        return kExitOk;
    }
    if (i < argv.size() && (argv[i] == "--help" || argv[i] == "-h")) {
        PrintHelp(ctx.out);
        return kExitOk;
    }
    if (i >= argv.size()) {
        PrintHelp(ctx.err);
        return kExitUsage;
    }
    const std::string& name = argv[i];
    rest.assign(argv.begin() + static_cast<long>(i) + 1, argv.end());
    for (const Command& c : Commands())
        if (name == c.name) return c.run(ctx, rest);
    ctx.err << "quillorbit: unknown command '" << name << "'; see quillorbit --help\n";
    return kExitUsage;
}

}  // namespace quill::cli
