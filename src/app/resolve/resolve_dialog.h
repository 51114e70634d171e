// TFmDNS: "Resolve IP Addresses". Lists the site's addresses, runs the resolution pass on a
// worker thread with its own connection, and shows each row's host name, mark and count of
// rewritten hits as the answers arrive. "Cancel Lookup" stops the pass (what was done is
// committed) and closes the dialog once it has stopped; the dialog also closes after a pass
// that ran to its end.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "base/progress.h"
#include "resolve/resolution_pass.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace quill::app {

class AppServices;

class TFmDNS : public QDialog {
    Q_OBJECT
public:
    // `autoStart`: the automatic run after an import; the list is `candidates` and the pass
    // starts as soon as the dialog is on screen. Otherwise the list is read from the site's
    // hits when the dialog is shown and the pass waits for "Start Lookup".
    TFmDNS(AppServices& services, bool autoStart, const std::vector<std::string>& candidates = {},
           QWidget* parent = nullptr);

    void StartLookup();
    void CancelLookup();

    // Called on the worker thread after every finished row with the pass's Progress (tests
    // cancel from here); it sees no widget.
    void SetRowHook(std::function<void(Progress&, const resolve::RowOutcome&)> hook) {
        m_rowHook = std::move(hook);
    }
    Progress& progress() { return m_progress; }
    bool Running() const { return m_running; }
    const Result<resolve::ResolveSummary>& LastResult() const { return m_result; }

    QTreeWidget* addressList() const { return m_addresses; }
    // The count of addresses, and "Cancelled. Please Wait..." after Cancel Lookup.
    QLabel* countPanel() const { return m_countPanel; }
    // "DNS Servers: " and the resolver the pass asks (the system's: with its servers once the
    // pass has started).
    QLabel* resolverLine() const { return m_resolverLine; }

    // The row marks (data of column 0, Qt::UserRole).
    static constexpr int kMarkRole = Qt::UserRole;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    class Sink;
    class Forwarder : public Progress {
    public:
        explicit Forwarder(TFmDNS* dialog) : m_dialog(dialog) {}
        void SetPercent(int percent) override;

    private:
        TFmDNS* m_dialog;
    };

    void Activated();
    void LoadList();
    void RunPass();
    void ShowRow(const resolve::RowOutcome& outcome);
    void Finish();

    QTreeWidget* m_addresses;
    QPushButton* m_startLookup;
    QPushButton* m_cancelLookup;
    QLabel* m_progressLine;
    QLabel* m_resolverLine;
    QLabel* m_cancelNote;
    QStatusBar* m_statusBar;
    QLabel* m_countPanel;
    QLabel* m_lookupPanel;  // the address being looked up, then "Done"
    QProgressBar* m_progressBar;
    QProgressBar* m_busyIndicator;

    AppServices& m_services;
    bool m_autoStart;
    bool m_activated = false;
    bool m_running = false;
    bool m_closePending = false;
    Forwarder m_progress{this};
    std::function<void(Progress&, const resolve::RowOutcome&)> m_rowHook;
    Result<resolve::ResolveSummary> m_result{Status::Internal("not run")};
};

// The command "Resolve IP Addresses": the dialog, modal, with automatic start off.
void ResolveIPAddresses(AppServices& services);
// The automatic run after an import that stored hits when the site's AutoResolveIP is on:
// nothing is shown when `candidates` is empty.
void ResolveAfterImport(AppServices& services, const std::vector<std::string>& candidates);

}  // namespace quill::app
