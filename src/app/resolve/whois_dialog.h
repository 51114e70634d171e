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

    void Query();
    // Limit on the connect and each wait for data.
    void SetTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    QComboBox* serverCombo() const { return m_server; }
    QLineEdit* domainEdit() const { return m_domain; }
    QPushButton* queryButton() const { return m_query; }
    QPlainTextEdit* registrarMemo() const { return m_registrar; }
    QPlainTextEdit* registrantMemo() const { return m_registrant; }
    QLabel* statusLine() const { return m_statusLine; }

private:
    QComboBox* m_server;
    QLineEdit* m_domain;
    QPushButton* m_query;
    QPlainTextEdit* m_registrar;
    QPlainTextEdit* m_registrant;
    QProgressBar* m_busyIndicator;
    QLabel* m_statusLine;

    void SetStatus(const QString& text);
    std::chrono::milliseconds m_timeLimit{20000};
    bool m_running = false;
};

// The server list the dialog offers: the shipped file of the share directory.
QStringList WhoisServerItems();

}  // namespace quill::app
