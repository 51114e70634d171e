// quillorbit whois DOMAIN [--server HOST[:PORT]] [--timeout SECONDS]
#include <iostream>
#include <string>

#include "base/strings.h"
#include "base/utf8.h"
#include "cli/command.h"
#include "resolve/whois.h"
#include "resolve/whois_servers.h"

namespace quill::cli {

namespace {

constexpr const char* kUsage =
    "Usage: quillorbit whois DOMAIN [--server HOST[:PORT]] [--timeout SECONDS]\n"
    "Asks a whois server (default whois.verisign-grs.com, the registry of .com and .net)\n"
    "who has registered DOMAIN and prints its answer as the registrar information. When\n"
    "the answer names a further server in a \"Whois Server:\" line, that server is asked\n"
    "too and its answer printed as the registrant information. --timeout limits the\n"
    "connect and each wait for data (default 20 seconds).\n";

}  // namespace

int WhoisCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv, {{"server"}, {"timeout"}}, kUsage, args, code)) return code;
    if (args.Positional().size() != 1 || Trim(args.Positional()[0]).empty()) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    // Defaults to 20 seconds; a given value must lie in 1..600 inclusive.
    long long seconds = 20;
    if (auto v = args.Value("timeout");
        v && (!ParseInt(*v, seconds) || seconds < 1 || seconds > 600)) {
        ctx.err << "quillorbit: --timeout takes a number of seconds from 1 to 600\n";
        return kExitUsage;
    }
    // The default server is checked the same way as one given with --server; only an empty host
    // part is refused.
    std::string server = args.Value("server").value_or(resolve::kDefaultWhoisServer);
    if (resolve::ParseWhoisServer(server).host.empty()) {
        ctx.err << "quillorbit: --server needs a host name\n";
        return kExitUsage;
    }
    // The domain is trimmed; an empty one was already refused above.
    const std::string domain = Trim(args.Positional()[0]);
    resolve::WhoisAnswer answer = resolve::RunWhoisQuery(
        server, domain, std::chrono::seconds(seconds), [&](const std::string& status) {
            // Every status report except "Ready" is printed on stderr while the query runs.
            if (status != "Ready") ctx.err << status << "\n";
        });
    // The answers are a server's text: shown with their lines, never with its control codes.
    ctx.out << "Registrar Information:\n" << ForTerminal(answer.registrar, true);
    // Adds a final newline when the answer lacks one, so the next heading starts on its own line.
    if (!answer.registrar.empty() && answer.registrar.back() != '\n') ctx.out << "\n";
    // The referral is set only when the first answer named a further server; that server's answer
    // is printed under its name.
    if (answer.referral) {
        ctx.out << "\nRegistrant Information (" << ForTerminal(*answer.referral) << "):\n"
                << ForTerminal(answer.registrant, true);
        if (!answer.registrant.empty() && answer.registrant.back() != '\n') ctx.out << "\n";
    }
    // An answer that is only an error text is a failure of the command.
    bool failed = answer.registrar.empty() || answer.registrar.rfind("Error WSA", 0) == 0;
    return failed ? kExitFailure : kExitOk;
}

}  // namespace quill::cli
