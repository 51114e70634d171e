/*
 * Shows the chart tab: a row of command buttons above a scroll area that holds a QChartView.
 * Refresh expands the current chart type's statement through a macro prompter, builds the data on
 * a worker through RunWithProgress, and passes the result to Show. Show stores the data and calls
 * FitView, which sizes the view to the viewport's width and grows its height for labels. FitView
 * also runs on every viewport resize. The prompter, the select, save and printer dialogs are
 * function members set in the constructor, and Picture, SaveTo and Print use the stored data when
 * there is any.
 */
#include "app/charts/chart_page.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "app/charts/select_chart_dialog.h"
#include "app/query/parameter_dialogs.h"
#include "app/save_file_dialog.h"
#include "app/worker.h"
#include "base/strings.h"
#include "charts/chart_render.h"
#include "image/image_file.h"
#include "store/workspace.h"

namespace quill::app {

namespace {
// The smallest chart height, even when the viewport is shorter.
constexpr int kMinChartHeight = 300;
}

ChartPage::ChartPage(AppServices& services, QWidget* parent)
    : QWidget(parent), m_services(services) {
    setObjectName("Charttab");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel13");
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(4, 4, 4, 4);
    struct Button {
        Command command;
        const char* name;
        const char* hint;
    };
    const Button kButtons[] = {
        {Command::ChartPrint, "btnPrintChart", "Print Chart"},
        {Command::ChartRefresh, "btnRefreshChart", "Refresh Chart"},
        {Command::ChartSelect, "btnSelectChart", "Select Chart Type"},
        {Command::ChartSave, "btnSaveChart", "Save Chart as Bitmap or Gif File"}};
    // The hint goes on the shared action as tooltip and status tip, so menu items show it too.
    // MakeCommandButton then keeps each button in step with its action. Every command listed here
    // must have an action.
    for (const Button& button : kButtons) {
        services.action(button.command)->setToolTip(button.hint);
        services.action(button.command)->setStatusTip(button.hint);
        QPushButton* b = services.MakeCommandButton(button.command, panel);
        b->setObjectName(button.name);
        b->setToolTip(button.hint);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    v->addWidget(panel);

    // Created without a parent; the scroll area takes it over in setWidget.
    m_view = new QChartView;
    m_view->setObjectName("Chart1");
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->chart()->setAnimationOptions(QChart::NoAnimation);
    m_view->chart()->legend()->hide();
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    // The widget is not resizable because FitView sets the view's size itself. The horizontal bar
    // is off because the width always follows the viewport.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::StyledPanel);
    v->addWidget(m_scroll, 1);
    m_scroll->viewport()->installEventFilter(this);

    // Each Refresh gets a fresh prompter. Its errors are shown with the alert cue over the dialog
    // that raised them.
    m_prompter = [this]() -> std::unique_ptr<query::Prompter> {
        return std::make_unique<DialogMacroPrompter>(
            this, m_services.workspace(), [this](QWidget* parent, const QString& text) {
                m_services.ShowError("alert.wav", text, parent);
            });
    };
    m_runSelect = [](TFmSelectChart& d) { return d.exec() == QDialog::Accepted; };
    // PNG first; bitmap and GIF stay. The dialog starts where charts were saved
    // last, or in the active site's folder.
    m_chooseSave = [this] {
        return ChooseSaveFile(this, m_services.workspace(), store::SavedFile::Chart,
                              kPictureFilters);
    };
    m_choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
}

// Reacts only to the viewport's resize events and still passes every event to the base class.
bool ChartPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) FitView();
    return QWidget::eventFilter(watched, event);
}

// The chart fills the page's width; a chart of many names grows taller and scrolls. True
// when the chart was drawn anew for a new size.
bool ChartPage::FitView() {
    // Example: a 150 by 250 viewport gives 200 by 300, and HeightForAllLabels may then make it
    // taller.
    const int width = std::max(200, m_scroll->viewport()->width());
    int height = std::max(kMinChartHeight, m_scroll->viewport()->height());
    if (m_data) height = charts::HeightForAllLabels(*m_data, height);
    const QSize size(width, height);
    // Returns false when the size is unchanged, so the caller knows nothing was redrawn.
    if (m_view->size() == size) return false;
    m_view->resize(size);
    // Without data the view is resized but nothing is drawn.
    if (!m_data) return false;
    charts::ShowInView(*m_view, *m_data, QSizeF(size));
    return true;
}

void ChartPage::Show(const charts::ChartData& data) {
    m_data = data;
    // Draws exactly once: either FitView redraws for a new size, or the chart is drawn here at the
    // current size. Then the view scrolls back to the top.
    if (!FitView()) charts::ShowInView(*m_view, data, QSizeF(m_view->size()));
    m_scroll->verticalScrollBar()->setValue(0);
}

void ChartPage::Refresh() {
    // With no active site nothing is expanded or run.
    if (!m_services.workspace().HasActiveSite()) {
        m_services.Warn("alert.wav", "There is no currently selected website.", this);
        return;
    }
    std::vector<std::string> lines = charts::ChartStatementLines(m_type);
    {
        // The prompter exists only inside this block, so it is gone before the worker starts.
        // Expansion can prompt the user, and an expansion error stops the refresh.
        std::unique_ptr<query::Prompter> prompter = m_prompter();
        Result<query::Expansion> expanded = query::ExpandMacros(lines, *prompter);
        if (!expanded.ok()) {
            m_services.ShowError("alert.wav", QString::fromStdString(expanded.status().message()),
                                 this);
            return;
        }
    }
    const std::string sql = query::JoinLines(lines);
    // Locals captured by reference in the worker lambda. They stay alive because RunWithProgress
    // returns the finished result.
    const int type = m_type;
    const bool multi = m_multi;
    store::WorkspaceSnapshot snapshot = m_services.workspace().Snapshot();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    WorkOptions cancellable;
    cancellable.cancellable = true;
    Result<std::optional<charts::ChartData>> chart =
        RunWithProgress(m_services.progressWindow(), "Generating Chart Data...", cancellable,
                        [&](Progress& p) -> Result<std::optional<charts::ChartData>> {
                            // The worker opens its own connection from the snapshot taken on this
                            // thread.
                            auto db = store::Workspace::Connect(snapshot);
                            if (!db.ok()) return db.status();
                            return charts::BuildChart(*db, type, multi, sql, p);
                        });
    // Restored on every path, before any message box appears.
    QApplication::restoreOverrideCursor();
    if (!chart.ok()) {
        // A cancelled run ends silently, and the old chart stays.
        if (chart.status().code() != StatusCode::kCancelled)
            m_services.ShowError("error.wav", QString::fromStdString(chart.status().message()),
                                 this);
        return;
    }
    // A range without hits leaves the chart as it was.
    if (*chart) Show(**chart);
}

void ChartPage::Select() {
    TFmSelectChart dialog(this);
    // A cancelled selection changes nothing and runs no query.
    if (!m_runSelect(dialog)) return;
    SetChart(dialog.ChartType(), dialog.MultiSeries());
    Refresh();
}

QImage ChartPage::Picture() const {
    QSize size = m_view->size();
    // With no data it grabs whatever the view shows. Otherwise it renders the stored data at the
    // view's current size.
    if (!m_data) return m_view->grab().toImage();
    return charts::RenderChart(*m_data, size);
}

Status ChartPage::SaveTo(const std::filesystem::path& file) {
    QImage picture = Picture();
    // Every save also puts the picture on the clipboard.
    QApplication::clipboard()->setImage(picture);
    const std::string ext = ToLower(file.extension().string());
    if (ext == ".gif") return image::WriteGif(picture, file);
    if (ext == ".png") return image::SaveImageFile(picture, file);
    std::error_code ec;
    // Any extension other than .gif or .png is written as BMP; for example "chart.jpg" gets BMP
    // contents. Any existing file is removed first, and a failed removal is ignored.
    std::filesystem::remove(file, ec);
    if (!picture.save(QString::fromStdString(file.string()), "BMP"))
        return Status::Io("cannot write " + file.string());
    return Status::Ok();
}

void ChartPage::Save() {
    const QString name = m_chooseSave();
    // An empty name means the user cancelled.
    if (name.isEmpty()) return;
    Status saved = SaveTo(name.toStdString());
    if (!saved.ok())
        m_services.ShowError("error.wav", QString::fromStdString(saved.message()), this);
}

void ChartPage::Print() {
    QPrinter printer(QPrinter::HighResolution);
    if (!m_choosePrinter(printer)) return;
    // Without data an empty ChartData is printed.
    Status printed = charts::PrintChart(m_data.value_or(charts::ChartData{}), printer);
    if (!printed.ok())
        m_services.ShowError("error.wav", QString::fromStdString(printed.message()), this);
}

}  // namespace quill::app
