/*
 * Builds the import progress window and the log format question. The importer's ImportProgress
 * calls arrive on a worker thread. A Forwarder posts each call to the window's thread, where
 * ShowFile, ShowLine, ShowStatusLine and ShowIndexPhase update the panels, gauge and Cancel state.
 * Cancel marks the shared progress object as cancelled, so the worker can see it, and also emits
 * cancelPressed. TFmSelectLogType offers only the log formats that have a question label, and maps
 * each radio button's id back to its format.
 */
#include "app/import/import_dialogs.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>

#include "app/worker.h"
#include "base/number_format.h"

namespace quill::app {

namespace {

QString Count2(int64_t n) {
    // "###,###,###,##0  ": the count with two trailing blanks.
    return QString::fromStdString(FormatCount(n)) + QStringLiteral("  ");
}

// Sunken panels that are at least 260 pixels wide hold the file name and the counts.
QLabel* Panel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(260);
    return l;
}

}  // namespace

// ---- FileCopyAnimation ---------------------------------------------------------------------

FileCopyAnimation::FileCopyAnimation(QWidget* parent) : QWidget(parent) {
    // Every 80 ms the step moves on by one, wrapping at 20, so one trip of the sheet takes about
    // 1.6 seconds.
    m_timer = new QTimer(this);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 20;
        update();
    });
}

// The timer runs only while the widget is shown, so a hidden window does not keep repainting.
void FileCopyAnimation::showEvent(QShowEvent*) {
    m_timer->start();
}
void FileCopyAnimation::hideEvent(QHideEvent*) {
    m_timer->stop();
}

void FileCopyAnimation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = height();
    auto folder = [&](int x) {
        p.setPen(QColor(120, 90, 0));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(x, h / 2 - 8, 34, 22);
        p.drawRect(x, h / 2 - 12, 14, 5);
    };
    folder(4);
    folder(width() - 40);
    // The sheet travels on an arc from the left folder to the right one.
    const double t = m_step / 19.0;
    // t runs from 0 to 1 over steps 0 to 19. With a width of 200, x goes from 24 to 154, and y is
    // highest at t = 0.5, where the sine peaks.
    const int x = 24 + static_cast<int>(t * (width() - 70));
    const int y = h / 2 - 10 - static_cast<int>(std::sin(t * 3.14159) * (h / 2 - 8));
    p.setPen(Qt::darkGray);
    p.setBrush(Qt::white);
    p.drawRect(x, y, 14, 18);
    p.drawLine(x + 3, y + 5, x + 11, y + 5);
    p.drawLine(x + 3, y + 9, x + 11, y + 9);
    p.drawLine(x + 3, y + 13, x + 11, y + 13);
}

// ---- TFmImportStatus ------------------------------------------------------------------------

// Hands the driver's reports, made on the worker thread, to the window's thread.
class TFmImportStatus::Forwarder : public import::ImportProgress {
public:
    explicit Forwarder(TFmImportStatus* window) : m_window(window) {}
    void FileStarted(const std::string& fileName, int64_t totalLines) override {
        // The name is turned into a QString now, because the worker's string may be gone by the
        // time the window's thread runs the call.
        Post([=, w = m_window, name = QString::fromStdString(fileName)] {
            w->ShowFile(name, totalLines);
        });
    }
    // Called every few hundred lines on the worker: the window is told at most every 50 ms
    // (and at the file's end), so that the events it handles do not slow the import down.
    void LineProgress(int64_t current, int64_t total, int /*percent*/) override {
        const auto now = std::chrono::steady_clock::now();
        // m_lastShown starts at the clock's epoch, so the first call is always shown. A call with
        // current at total is shown even inside the 50 ms, so the gauge ends at 100.
        if (current >= total || now - m_lastShown >= std::chrono::milliseconds(50)) {
            m_lastShown = now;
            Post([=, w = m_window] { w->ShowLine(current, total); });
        }
        // The hook is not throttled: it sees every report, on the worker thread.
        if (lineHook) lineHook(current);
    }
    void StatusLine(const std::string& text) override {
        Post([w = m_window, t = QString::fromStdString(text)] { w->ShowStatusLine(t); });
    }
    void IndexProgress(int built, int count) override {
        Post([=, w = m_window] { w->ShowIndexPhase(built, count); });
    }
    void SetCaption(const std::string& caption) override {
        // rfind at position 0 tests for the prefix only.
        if (caption.rfind("Importing: ", 0) == 0) return;  // FileStarted shows the name
        StatusLine(caption);
    }
    // What the import says once (a country database that cannot be read).
    void Log(const std::string& line) override { StatusLine(line); }

    // Set through SetLineHook; it runs on the worker, so whatever it touches must be usable from
    // that thread.
    std::function<void(int64_t)> lineHook;

private:
    template <typename F>
    void Post(F&& f) {
        PostToThreadOf(m_window, std::forward<F>(f));
    }
    TFmImportStatus* m_window;
    // Read and written only by the worker's calls, so it needs no lock.
    std::chrono::steady_clock::time_point m_lastShown{};  // the worker's own
};

// Without a close button in the flags, the window can only be left through Cancel or Escape.
TFmImportStatus::TFmImportStatus(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_progress(std::make_unique<Forwarder>(this)) {
    setWindowTitle(tr("File Import Status"));
    setObjectName(QStringLiteral("FmImportStatus"));
    m_fileName = Panel(this);
    m_fileName->setObjectName(QStringLiteral("pnlFileName"));
    m_currentRecord = Panel(this);
    m_currentRecord->setObjectName(QStringLiteral("pnlCurrent"));
    m_totalRecords = Panel(this);
    m_totalRecords->setObjectName(QStringLiteral("pnlTotal"));
    m_currentRecord->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_totalRecords->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("Gauge"));
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_commitLine = new QLabel(tr("Commit Updates..."), this);
    m_commitLine->setObjectName(QStringLiteral("lblCommit"));
    m_commitLine->setVisible(false);
    m_noCancel = new QLabel(
        tr("The table's indexes are being built. This step cannot be cancelled; the hits "
           "already imported are kept."),
        this);
    m_noCancel->setObjectName(QStringLiteral("lblNoCancel"));
    m_noCancel->setWordWrap(true);
    m_noCancel->setVisible(false);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_animation = new FileCopyAnimation(this);
    m_animation->setObjectName(QStringLiteral("Animate1"));

    auto* form = new QFormLayout;
    form->addRow(tr("Importing:"), m_fileName);
    form->addRow(tr("Current Record:"), m_currentRecord);
    form->addRow(tr("Total Records:"), m_totalRecords);
    form->addRow(tr("Progress:"), m_gauge);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_animation, 0, Qt::AlignHCenter);
    layout->addLayout(form);
    layout->addWidget(m_commitLine);
    layout->addWidget(m_noCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    // One size through every phase: the lines that show only in some phases keep their room
    // while hidden.
    setMinimumWidth(420);
    m_noCancel->setMinimumWidth(400);
    // Hidden lines keep their room, and with the fixed size constraint the window does not jump
    // between phases.
    for (QWidget* w : {static_cast<QWidget*>(m_commitLine), static_cast<QWidget*>(m_noCancel)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Nothing else runs while files are imported.
    setWindowModality(Qt::ApplicationModal);

    // Cancel is first recorded on the progress object the worker polls, and only then announced to
    // listeners.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_progress->Cancel();
        emit cancelPressed();
    });
}

TFmImportStatus::~TFmImportStatus() = default;

// The reference stays valid only as long as this dialog lives; the importer must not keep it past
// that.
quill::import::ImportProgress& TFmImportStatus::progress() {
    return *m_progress;
}

void TFmImportStatus::SetLineHook(std::function<void(int64_t)> hook) {
    m_progress->lineHook = std::move(hook);
}

// Each new file shows the window if needed and undoes the previous file's index phase: Cancel
// comes back and the notice goes.
void TFmImportStatus::ShowFile(const QString& fileName, int64_t totalLines) {
    if (!isVisible()) show();
    m_cancel->setEnabled(true);
    m_noCancel->setVisible(false);
    m_fileName->setText(fileName);
    m_totalRecords->setText(Count2(totalLines));
    m_currentRecord->setText(Count2(0));
    m_gauge->setValue(0);
}

void TFmImportStatus::ShowLine(int64_t current, int64_t total) {
    m_currentRecord->setText(Count2(current));
    // The product is taken in int64 before dividing. Example: 250 of 1000 gives 25; a total of 0
    // gives 0 rather than dividing by zero.
    m_gauge->setValue(total > 0 ? static_cast<int>(current * 100 / total) : 0);
}

void TFmImportStatus::ShowStatusLine(const QString& text) {
    m_commitLine->setText(text);
    m_commitLine->setVisible(true);
    // Building an index is one statement that cannot stop halfway: Cancel is not offered
    // then, and the window says why rather than showing a button that does nothing.
    const bool indexing = text == QStringLiteral("Building Indexes...");
    m_cancel->setEnabled(!indexing);
    m_noCancel->setVisible(indexing);
}

void TFmImportStatus::ShowIndexPhase(int built, int count) {
    // Example: 5 of 5 built shows nothing, since the file-end report follows.
    if (built >= count) return;  // the file's end follows
    ShowStatusLine(QString::fromStdString(import::ImportProgress::IndexPhaseText(built, count)));
    // Example: 2 of 5 indexes built puts the gauge at 40.
    m_gauge->setValue(count > 0 ? built * 100 / count : 0);
    m_cancel->setEnabled(false);
    m_noCancel->setVisible(true);
}

QString TFmImportStatus::FileName() const {
    return m_fileName->text();
}
QString TFmImportStatus::CurrentRecord() const {
    return m_currentRecord->text();
}
QString TFmImportStatus::TotalRecords() const {
    return m_totalRecords->text();
}
QString TFmImportStatus::CommitLine() const {
    return m_commitLine->text();
}
bool TFmImportStatus::CommitLineVisible() const {
    return m_commitLine->isVisible();
}
int TFmImportStatus::Percent() const {
    return m_gauge->value();
}

// Closing the window through the window manager is refused.
void TFmImportStatus::closeEvent(QCloseEvent* event) {
    // No border icons: the window goes when the import ends.
    event->ignore();
}

// click() does nothing on a disabled button, so Escape during index building is ignored, as Cancel
// is.
void TFmImportStatus::reject() {
    // Escape is Cancel.
    m_cancel->click();
}

// ---- TFmSelectLogType -----------------------------------------------------------------------

TFmSelectLogType::TFmSelectLogType(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(tr("Select Log File Type"));
    setObjectName(QStringLiteral("FmSelectLogType"));
    auto* group = new QGroupBox(tr("  Log File Format  "), this);
    auto* groupLayout = new QVBoxLayout(group);
    m_formats = new QButtonGroup(this);
    m_formats->setObjectName(QStringLiteral("RadioGroup1"));
    // Rows with an empty question label are left out. Each button's id is its position in
    // m_offered.
    for (const store::LogFormatRow& row : store::kLogFormats) {
        if (row.askLabel.empty()) continue;
        auto* radio = new QRadioButton(
            QString::fromUtf8(row.askLabel.data(), static_cast<qsizetype>(row.askLabel.size())),
            group);
        m_formats->addButton(radio, static_cast<int>(m_offered.size()));
        m_offered.push_back(row.format);
        groupLayout->addWidget(radio);
    }
    // The first offered format starts selected.
    m_formats->button(0)->setChecked(true);
    m_ok = new QPushButton(tr("Ok"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
}

quill::import::LogFormat TFmSelectLogType::Format() const {
    // The checked button's id indexes m_offered directly.
    return m_offered.at(static_cast<size_t>(m_formats->checkedId()));
}  // namespace quill::app

// A format that is not offered leaves the current choice unchanged.
void TFmSelectLogType::SetFormat(import::LogFormat format) {
    for (size_t i = 0; i < m_offered.size(); ++i)
        if (m_offered[i] == format) m_formats->button(static_cast<int>(i))->setChecked(true);
}

std::optional<import::LogFormat> TFmSelectLogType::Ask(QWidget* parent) {
    TFmSelectLogType dialog(parent);
    // Cancel or Escape gives no format.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Format();
}

}  // namespace quill::app
