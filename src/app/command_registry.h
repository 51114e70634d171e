// The main window's commands without the window: what each command is (caption, icon, the
// key that runs it, the rule that enables it), and the handlers and state that decide whether
// it is enabled now. The window mirrors this state into its QActions; tests use it without
// any widget.
#pragma once

#include <Qt>
#include <array>
#include <functional>
#include <optional>

#include "app/commands.h"

namespace quill::app {

// What, besides a handler and its own state, a command needs to be enabled.
enum class EnablingRule {
    kHandler,       // nothing else
    kSiteRows,      // Sites has rows (the query, map and chart buttons)
    kSitesExist,    // off at start-up without sites, on again once a site is active
    kSiteSelected,  // on exactly while a site is active (and the window allows it)
    kConnection,    // off at start-up; the server page turns it on once it lists logs
    kBuiltReport,   // off at start-up and after a site change; on once a report is built
};

// How a command's function key runs it.
enum class KeyRule {
    kOnlyWhenEnabled,  // the key does what the button would
    kAlways,           // the command runs whatever its state
};

struct CommandInfo {
    Command id;
    const char* caption;      // the text of its action
    const char* themeIcon;    // the desktop icon theme's name; nullptr: the shipped drawing
    const char* shippedIcon;  // the drawing in the resources (icons/<name>.svg); nullptr: none
    EnablingRule rule;
    // The function key that runs it on `page` (0: none).
    Page page;
    int functionKey;
    KeyRule keyRule;
};

// One row per command, in the order of Command.
const std::array<CommandInfo, kCommandCount>& CommandTable();
const CommandInfo& InfoOf(Command command);

// Alt+O, W, Q, M, C show the Log Data, Web Server, Queries, World Map and Charts pages; any
// other key (and Alt with Control) shows none.
std::optional<Page> PageOfAltKey(int qtKey, Qt::KeyboardModifiers modifiers);

// The command a function key runs on a page, if the key belongs to one there.
std::optional<Command> FunctionKeyCommand(Page page, int qtKey);

class CommandRegistry {
public:
    CommandRegistry();

    // A command without a handler stays disabled.
    void SetHandler(Command command, std::function<void()> handler);
    bool HasHandler(Command command) const { return bool(m_handlers[Index(command)]); }
    // The command's own state: on unless a rule or a feature turned it off.
    void SetOwnState(Command command, bool enabled);
    bool OwnState(Command command) const { return m_ownState[Index(command)]; }
    // Handler, own state and, for the site-rows commands, the rows.
    bool IsEnabled(Command command) const;
    // Runs the handler whatever the command's state.
    void Run(Command command) const;

    // The rules' events.
    void StartUp(bool sitesHaveRows, bool siteSelected);
    void SetSitesHaveRows(bool haveRows);
    bool SitesHaveRows() const { return m_siteRows; }
    void SiteBecameActive();
    void SetSiteSelected(bool selected);
    void SetReportBuilt(bool built);

    // A key released on `page` (no modifiers): runs its command as its rule says. True when
    // the key belongs to a command of the page, also when its rule left the command alone.
    bool ReleaseFunctionKey(Page page, int qtKey, Qt::KeyboardModifiers modifiers) const;

    // Told whenever a command's effective state may have changed.
    std::function<void(Command)> changed;

private:
    static int Index(Command c) { return static_cast<int>(c); }
    void SetRuleState(EnablingRule rule, bool enabled);
    void Changed(Command c) const {
        if (changed) changed(c);
    }

    std::array<std::function<void()>, kCommandCount> m_handlers{};
    std::array<bool, kCommandCount> m_ownState{};
    bool m_siteRows = false;
};

}  // namespace quill::app
