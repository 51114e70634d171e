// Creating, editing, deleting and selecting sites: the rules the site dialogs and the
// command line share.
#pragma once

#include <optional>
#include <string>

#include "base/status.h"
#include "store/workspace.h"

namespace quill::store {

// A site's clock offset against the server's, in whole hours.
inline constexpr int kMinTimeAdjustment = -23;
inline constexpr int kMaxTimeAdjustment = 23;

// HostFilterApplies (store/log_formats.h): the host-name filter reads the host field that
// only some formats carry.
// The HTTP address as stored: without a leading "http://" (any letter case).
std::string StoredHttpAddress(const std::string& typed);
// The host-name filter rule (kInvalidArgument): it is on only for a format whose lines carry
// the server's host (HostFilterApplies), and it needs the address it compares with: "When
// Filter on hostname is selected, you must specify the http address" when it has none.
Status CheckHostFilter(const Site& site);

// The active-site state of a row of Sites with its per-site settings, as the workspace keeps
// it for the active site: codes outside their range become "prompt".
ActiveSite ActiveSiteOf(const Workspace& ws, const Site& site);
// The named site (any letter case) as a worker acting for it sees it, without making it
// active: what every command that works on one site starts from. Its data folder and
// per-site tables are created when missing. kNotFound ("there is no site named "<name>"")
// when no site has that name.
Result<WorkspaceSnapshot> SiteSnapshot(Workspace& ws, const std::string& name);

// Creates a site: refuses a name equal to an existing one ignoring letter case and
// surrounding blanks (kAlreadyExists, message "You already have a site named <name>"),
// refuses an empty field (kInvalidArgument); removes a leading "http://" (any letter case)
// from the HTTP address; refuses the host-name filter without an HTTP address; stores the
// row, the per-site settings and the password (in the secret store, when not empty); creates
// Logs/<name>/, Data/<name>/ and its empty tables; and makes the new site the active site.
// Refuse: a Data/<name>/ or Logs/<name>/ that still holds hits, document names or log files
// of an earlier site of that name makes it kAlreadyExists naming the folder; Keep: the new
// site takes them over (the user said so).
enum class ExistingSiteData { Refuse, Keep };
Status CreateSite(Workspace& ws, Site site, const std::string& password,
                  ExistingSiteData existingData = ExistingSiteData::Refuse);
// The folder of `name` that holds data of an earlier site, if any.
std::optional<std::filesystem::path> LeftoverSiteData(Workspace& ws, const std::string& name);

// Stores the edited fields of `oldName` as typed. A new name is refused as CheckSiteNameFree
// says; otherwise the site takes everything it keeps under its name along: Data/, Logs/ and
// Html/<name>/, its keys and sections in quillorbit.ini, import.ini and reports.ini, its
// distribution rows and its password. A rename that fails part-way is undone. `password`
// nullopt keeps the stored password. When the edited site is active, its settings are loaded
// again (under the new name after a rename).
Status EditSite(Workspace& ws, const std::string& oldName, Site site,
                const std::optional<std::string>& password);

// Deletes the row, the files of Logs/<name>/ and Data/<name>/ and those directories, and
// the stored password; then the first remaining site by name becomes active (or none).
// Distribution rows, per-site settings, import bookkeeping and reports stay.
Status DeleteSite(Workspace& ws, const std::string& name);

// The name rule of create and rename: refuses (kAlreadyExists, "You already have a site
// named <name>") a name equal to another site's (not `except`) ignoring letter case and
// surrounding blanks.
Status CheckSiteNameFree(Workspace& ws, const std::string& name, const std::string& except = {});

// Whether the active site's LOG holds a hit: one index step, cheap on any thread (where
// Workspace::LogRecordCount reads the whole table).
bool ActiveSiteHasHits(Workspace& ws);

// Validation shared by create and edit.
Status ValidateSite(const Site& site);

}  // namespace quill::store
