// quillorbit resolve --site NAME [--concurrency N] [--timeout SECONDS] [--dns-servers LIST]
// Also the resolution run that the import command starts after an import (AutoResolveIP).
#include <iostream>
#include <string>

#include "base/host_port.h"
#include "base/number_format.h"
#include "base/strings.h"
#include "cli/command.h"
#include "cli/site_access.h"
#include "resolve/resolution_pass.h"
#include "store/setting_rules.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

// The options named here override the snapshot's settings for this run only; nothing in this file
// saves them.
constexpr const char* kUsage =
    "Usage: quillorbit resolve --site NAME [--concurrency N] [--timeout SECONDS]\n"
    "                          [--no-timeout] [--dns-servers \"HOST[:PORT] ...\"]\n"
    "Looks the site's visitor addresses up by reverse DNS, keeps the answers in the shared\n"
    "DNS cache and rewrites the hits of every resolved address with its host name, domain\n"
    "and country. Addresses cached as \"Not Resolved\" are skipped while the setting\n"
    "DontDoUnResolved is on. The options override the settings DnsConcurrency, DnsTimeout,\n"
    "UseDnsTimeout and DnsServers for this run. Ctrl+C stops the pass and keeps what was\n"
    "done.\n";

}  // namespace

// Runs the resolution pass for the snapshot's site and prints its summary; `candidates`
// null means every address of the site's hits. The exit code.
int RunResolutionForSite(Context& ctx, store::Workspace& ws, const store::WorkspaceSnapshot& snap,
                         const std::vector<std::string>* candidates) {
    TerminalProgress progress(ctx);
    progress.SetCaption("Resolve IP Addresses");
    // The lambda gives InterruptCancels its own scope. Its destructor restores the previous SIGINT
    // handler as soon as the pass returns, so a Ctrl+C after that no longer reaches this progress.
    Result<resolve::ResolveSummary> result = [&] {
        InterruptCancels interrupt(progress);
        return resolve::ResolveSiteAddresses(snap, ws.CountryCodes(), ws.CountryNames(), candidates,
                                             progress);
    }();
    // Ends any bar line still drawn, so the summary or the error starts on a line of its own.
    progress.Finish();
    if (!result.ok()) {
        ctx.err << "quillorbit: " << result.status().message() << "\n";
        return kExitFailure;
    }
    const resolve::ResolveSummary& s = *result;
    // The row count goes through FormatFloat with a grouping pattern; the other counts go through
    // FormatCount.
    ctx.out << FormatFloat("###,###,##0", static_cast<double>(s.rows)) << " Unresolved addresses\n"
            << FormatCount(s.resolved) << " resolved, " << FormatCount(s.notResolved)
            << " not resolved (" << FormatCount(s.lookedUp) << " looked up), "
            << FormatCount(s.hitsUpdated) << " hits updated\n";
    if (s.unreached > 0)
        ctx.out << FormatCount(s.unreached)
                << " look-ups reached no DNS server and were left for the next pass\n";
    if (s.cancelled) ctx.out << "Cancelled: the updates made so far were committed\n";
    // A cancelled pass exits with kExitFailure even though its committed updates are kept.
    return s.cancelled ? kExitFailure : kExitOk;
}

// Every option value is checked before the site is opened, so a bad value exits with kExitUsage
// without touching the workspace.
int ResolveCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(
            ctx, argv,
            {{"site"}, {"concurrency"}, {"timeout"}, {"no-timeout", false}, {"dns-servers"}},
            kUsage, args, code))
        return code;
    if (!args.Has("site") || !args.Positional().empty()) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    // Both stay 0 unless their option is given, and the overrides below apply only nonzero values.
    long long concurrency = 0, timeout = 0;
    // Both ends of the range are accepted; only values below min or above max are refused.
    auto outside = [](long long n, store::IntRange range) {
        return n < range.min || n > range.max;
    };
    if (auto v = args.Value("concurrency");
        v && (!ParseInt(*v, concurrency) || outside(concurrency, store::kDnsConcurrencyRange))) {
        ctx.err << "quillorbit: --concurrency takes a number from "
                << store::kDnsConcurrencyRange.min << " to " << store::kDnsConcurrencyRange.max
                << "\n";
        return kExitUsage;
    }
    if (auto v = args.Value("timeout");
        v && (!ParseInt(*v, timeout) || outside(timeout, store::kDnsTimeoutRange))) {
        ctx.err << "quillorbit: --timeout takes a number of seconds from "
                << store::kDnsTimeoutRange.min << " to " << store::kDnsTimeoutRange.max << "\n";
        return kExitUsage;
    }
    // The rule of the DnsServers setting: addresses, each with an optional port.
    if (auto v = args.Value("dns-servers")) {
        // The parsed list is only used to check the text; once it parses, the raw text itself is
        // stored as the setting below.
        if (auto servers = ParseDnsServerList(*v); !servers) {
            ctx.err << "quillorbit: --dns-servers: " << servers.status().message() << "\n";
            return kExitUsage;
        }
    }
    SiteAccess access;
    // kNone takes the snapshot only, without a database connection; the pass is given the
    // workspace and the snapshot.
    if (int rc = OpenSite(ctx, *args.Value("site"), access, SiteConnection::kNone); rc != kExitOk)
        return rc;
    store::Workspace* ws = access.ws;
    store::WorkspaceSnapshot& snap = access.snap;
    if (concurrency) snap.settings.dnsConcurrency = static_cast<int>(concurrency);
    if (timeout) {
        snap.settings.dnsTimeout = static_cast<int>(timeout);
        // A given --timeout also turns the timeout on.
        snap.settings.useDnsTimeout = true;
    }
    // This runs after --timeout, so with both options the value is stored but the timeout stays
    // off.
    if (args.Has("no-timeout")) snap.settings.useDnsTimeout = false;
    if (auto v = args.Value("dns-servers")) snap.settings.dnsServers = *v;
    // nullptr makes the pass consider every address of the site's hits.
    return RunResolutionForSite(ctx, *ws, snap, nullptr);
}

}  // namespace quill::cli
