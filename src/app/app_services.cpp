/*
 * Implements the services that dialogs and pages share. Each message method first plays its sound
 * cue and then passes the text to the current prompter, using the main window as parent when none
 * is given. Command state goes to the CommandRegistry, and actions are looked up through the
 * actionOf function. The object and its progress window are both children of the main window, so
 * Qt deletes them with it.
 */
#include "app/app_services.h"

#include <QAction>
#include <QDesktopServices>
#include <QPushButton>

#include "app/command_registry.h"
#include "app/progress_window.h"
#include "app/prompter.h"
#include "store/sound_cue.h"

namespace quill::app {

// The URL opener defaults to the desktop handler, and SetUrlOpener can replace it.
AppServices::AppServices(store::Workspace& ws, QWidget& window, CommandRegistry& commands,
                         WindowUpdates& updates, std::function<QAction*(Command)> actionOf)
    : QObject(&window),
      m_ws(ws),
      m_window(window),
      m_commands(commands),
      m_updates(updates),
      m_actionOf(std::move(actionOf)),
      m_prompter(std::make_unique<MessageBoxPrompter>()),
      m_progress(new TFmQueryProgress(&window)),
      m_openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

// Defined here, where Prompter is a complete type, so the unique_ptr can destroy it.
AppServices::~AppServices() = default;

// The old prompter is destroyed. The message methods dereference m_prompter, so the new one must
// not be null.
void AppServices::SetPrompter(std::unique_ptr<Prompter> prompter) {
    m_prompter = std::move(prompter);
}

void AppServices::PlayCue(const QString& cue) {
    // An empty cue plays nothing.
    if (!cue.isEmpty()) store::PlaySoundCue(m_ws, cue.toStdString());
}

void AppServices::Warn(const QString& cue, const QString& text, QWidget* parent) {
    PlayCue(cue);
    m_prompter->Message(parent ? parent : &m_window, Prompter::Kind::Warning, text);
}

void AppServices::ShowError(const QString& cue, const QString& text, QWidget* parent) {
    PlayCue(cue);
    m_prompter->Message(parent ? parent : &m_window, Prompter::Kind::Error, text);
}

void AppServices::Inform(const QString& cue, const QString& text, QWidget* parent) {
    PlayCue(cue);
    m_prompter->Message(parent ? parent : &m_window, Prompter::Kind::Information, text);
}

bool AppServices::Ask(const QString& cue, const QString& text, QWidget* parent) {
    PlayCue(cue);
    return m_prompter->Confirm(parent ? parent : &m_window, text);
}

bool AppServices::AskDestructive(const QString& cue, const QString& text, QWidget* parent) {
    PlayCue(cue);
    return m_prompter->ConfirmDestructive(parent ? parent : &m_window, text);
}

bool AppServices::OpenUrl(const QUrl& url) {
    // An emptied opener makes this return false instead of calling an empty std::function.
    return m_openUrl && m_openUrl(url);
}

void AppServices::SetCommandEnabled(Command command, bool enabled) {
    m_commands.SetOwnState(command, enabled);
}

bool AppServices::IsCommandEnabled(Command command) const {
    return m_commands.IsEnabled(command);
}

// The command must have an action, because it is dereferenced. The button is named after the
// action plus "Button" and gets a tooltip only when the tooltip differs from the text.
QPushButton* AppServices::MakeCommandButton(Command command, QWidget* parent) {
    QAction* a = action(command);
    auto* button = new QPushButton(a->text(), parent);
    button->setObjectName(a->objectName() + QStringLiteral("Button"));
    button->setEnabled(a->isEnabled());
    if (!a->toolTip().isEmpty() && a->toolTip() != a->text()) button->setToolTip(a->toolTip());
    // Keeps the button's enabled state and text in step with later changes to the action. The
    // connection is tied to the button, so it ends when the button is deleted.
    connect(a, &QAction::changed, button, [a, button] {
        button->setEnabled(a->isEnabled());
        button->setText(a->text());
    });
    // A click triggers the action itself, so the button runs the same handler as the menu item.
    connect(button, &QPushButton::clicked, a, [a] { a->trigger(); });
    return button;
}

}  // namespace quill::app
