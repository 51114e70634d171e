// TFmWhois: "Whois Query". Asks the chosen whois server about a domain and shows the answer as
// registrar information; when that answer names a further whois server, asks it too and shows
// its answer as registrant information. The exchange runs off the user-interface thread, so
// the window keeps repainting; the time limit of the client ends a silent server.
#pragma once

#include <QDialog>
#include <chrono>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quill::app {

class TFmWhois : public QDialog {
    Q_OBJECT
public:
    // `servers`: the items of the server list ("host   description"), shown sorted.
    explicit TFmWhois(const QStringList& servers, QWidget* parent = nullptr);

    void btnQueryClick();
    // Limit on the connect and each wait for data.
    void SetTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    QComboBox* cbWhoisServer;
    QLineEdit* ebDomain;
    QPushButton* btnQuery;
    QPlainTextEdit* memoRegistrar;
    QPlainTextEdit* memoRegistrant;
    QProgressBar* Animate1;
    QLabel* StatusBar1;

private:
    void SetStatus(const QString& text);
    std::chrono::milliseconds m_timeLimit{20000};
    bool m_running = false;
};

// The server list the dialog offers: the shipped file of the share directory.
QStringList WhoisServerItems();

}  // namespace quill::app
