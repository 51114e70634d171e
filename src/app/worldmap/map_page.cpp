/*
 * Builds the World Map page: a row of buttons bound to shared commands, a navy title panel, the
 * map control, two legend tool windows and the Select Map Type dialog. Select stores the chosen
 * type and calls Draw. Draw expands that type's statement through a prompter, runs it on a fresh
 * database connection under the progress window, then attaches the resulting colouring to the map
 * model and retitles the page. An event filter on the map and the main window keeps the legends
 * over the map's lower-left corner. Composed renders map, title and legend into the one image that
 * Save and Print use.
 */
#include "app/worldmap/map_page.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "app/logview/log_view.h"
#include "app/query/parameter_dialogs.h"
#include "app/save_file_dialog.h"
#include "app/worker.h"
#include "app/worldmap/world_map.h"
#include "base/strings.h"
#include "map/traffic_query.h"
#include "store/sound_cue.h"
#include "store/workspace.h"

namespace quill::app {

namespace {
// Side in pixels of each legend colour square; captions and the legend width are offset by it.
constexpr int kSquare = 10;
// Vertical pitch of legend rows; SetRows makes the window rows × 14 + 8 pixels tall, so 10 rows
// give 148.
constexpr int kRowHeight = 14;
}  // namespace

// --- Select Map Type --------------------------------------------------------------------

TFmSelectMap::TFmSelectMap(QWidget* parent) : QDialog(parent) {
    setObjectName("TFmSelectMap");
    setWindowTitle("Select Map Type");
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(
        "Select a map type from the drop-down list or press Esc to Cancel the selection.", this));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Map Type:", this));
    m_combo = new QComboBox(this);
    m_combo->setObjectName("ComboBox1");
    // One item per map type in enum order, so a combo index is the MapType value; MapPage casts
    // the index straight back with map::MapType(...).
    for (int t = 0; t < map::kMapTypeCount; ++t)
        m_combo->addItem(QString::fromUtf8(map::MapTypeItem(map::MapType(t)).data()));
    // Starts with nothing chosen, so MapType() returns -1 until the user picks an item.
    m_combo->setCurrentIndex(-1);
    row->addWidget(m_combo, 1);
    v->addLayout(row);
    // Choosing an item, even the one already shown, accepts at once; the dialog has no OK button.
    connect(m_combo, &QComboBox::activated, this, [this](int) { accept(); });
}

int TFmSelectMap::MapType() const {
    return m_combo->currentIndex();
}

void TFmSelectMap::accept() {
    // An accept with nothing chosen (for example Enter on the empty combo) is ignored and the
    // dialog stays open.
    if (MapType() >= 0) QDialog::accept();
}

// --- legends ----------------------------------------------------------------------------

MapLegendWindow::MapLegendWindow(const QString& name, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(name);
    setWindowTitle("Legend");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void MapLegendWindow::SetRows(const std::vector<std::pair<map::Colour, QString>>& rows) {
    m_rows = rows;
    // The width is the widest caption plus the square and 16 pixels of padding, at least 60; a
    // 100-pixel caption gives 126.
    int width = 60;
    for (const auto& r : m_rows)
        width = std::max(width, fontMetrics().horizontalAdvance(r.second) + kSquare + 16);
    setFixedSize(width, int(m_rows.size()) * kRowHeight + 8);
    update();
}

QImage MapLegendWindow::Picture(map::Colour background) const {
    // Clamping to 1 keeps the image valid while the widget still has no size.
    QImage image(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    image.fill(map::ToQColor(background));
    QPainter p(&image);
    p.setFont(font());
    for (size_t k = 0; k < m_rows.size(); ++k) {
        // Rows start 4 pixels down, 14 apart: row 2 sits at y = 32.
        int y = 4 + int(k) * kRowHeight;
        p.setPen(Qt::black);
        p.setBrush(map::ToQColor(m_rows[k].first));
        p.drawRect(4, y, kSquare, kSquare);
        // The caption box runs from y-2 to y+12, so its centre (y+5) lines up with the square's
        // centre; text starts 6 pixels right of the square.
        p.drawText(QRect(kSquare + 10, y - 2, image.width(), kRowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, m_rows[k].second);
    }
    return image;
}

void MapLegendWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The screen shows the same Picture that save and print use, so all three match except for the
    // background.
    p.drawImage(0, 0, Picture(map::kWhite));
}

// --- the page ---------------------------------------------------------------------------

MapPage::MapPage(AppServices& services, LogView* logView, QWidget* parent)
    : QWidget(parent), m_services(services), m_logView(logView) {
    setObjectName("MapTab");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* buttons = new QWidget(this);
    buttons->setObjectName("Panel12");
    auto* h = new QHBoxLayout(buttons);
    h->setContentsMargins(4, 4, 4, 4);
    struct Button {
        Command command;
        const char* name;
        const char* hint;
    };
    // Each button is made from a shared command action; the hint goes on the action (tooltip and
    // status bar) and again on the button.
    const Button kButtons[] = {{Command::MapPrint, "btnPrintMap", "Print Map"},
                               {Command::MapSave, "btnSaveMap", "Save Map to Bitmap File"},
                               {Command::MapDraw, "btnDrawMap", "Draw / Redraw Map"},
                               {Command::MapZoom, "btnFullScreen", "View Full Map"},
                               {Command::MapSelect, "btnSelectMap", "Select Map Type"}};
    for (const Button& b : kButtons) {
        services.action(b.command)->setToolTip(b.hint);
        services.action(b.command)->setStatusTip(b.hint);
        QPushButton* button = services.MakeCommandButton(b.command, buttons);
        button->setObjectName(b.name);
        button->setToolTip(b.hint);
        h->addWidget(button);
    }
    h->addStretch();
    v->addWidget(buttons);

    auto* titlePanel = new QWidget(this);
    titlePanel->setObjectName("Panel10");
    titlePanel->setAutoFillBackground(true);
    QPalette navy = titlePanel->palette();
    // Navy background with white text; the label below gets the same palette so its text is white
    // as well.
    navy.setColor(QPalette::Window, QColor(0, 0, 128));
    navy.setColor(QPalette::WindowText, Qt::white);
    titlePanel->setPalette(navy);
    auto* th = new QHBoxLayout(titlePanel);
    th->setContentsMargins(4, 2, 4, 2);
    m_title = new QLabel(map::kNoMapTitle, titlePanel);
    m_title->setObjectName("Label5");
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setPalette(navy);
    th->addWidget(m_title);
    v->addWidget(titlePanel);

    m_map = new TWorldMap(this);
    // The traffic look is applied before the map file is set, and zoom mode makes a drag on the
    // map zoom to the band.
    map::ApplyTrafficMapLook(m_map->model());
    m_map->SetZoomMode(true);
    (void)m_map->model().SetMapfile(services.workspace().MapDataDir() / "wrldcmpl.dat");
    v->addWidget(m_map, 1);
    connect(m_map, &TWorldMap::polyClicked, this, [this](int index) {
        // The index comes from the control's polygon hit test and indexes GetPolyList directly;
        // only the name is kept, for LastClickedCountry.
        m_lastClicked = QString::fromStdString(m_map->model().GetPolyList()[index].Name);
    });
    connect(m_map, &TWorldMap::mapLoadFailed, this,
            [this](const QString& message) { m_services.ShowError("error.wav", message, this); });

    // The map reports its own resizes and moves, and the main window reports its moves, so
    // eventFilter can move visible legends with them.
    m_map->installEventFilter(this);
    services.window().installEventFilter(this);
    m_mapLegend = new MapLegendWindow("TFmMapLegend", this);
    std::vector<std::pair<map::Colour, QString>> bands;
    // The all-hits legend has fixed rows from HitBands; the top-ten legend gets its rows on each
    // Draw.
    for (const map::LegendBand& b : map::HitBands()) bands.emplace_back(b.color, b.caption);
    m_mapLegend->SetRows(bands);
    m_hitLegend = new MapLegendWindow("TFmHitLegend", this);

    // A new prompter is made for each Draw, and its errors are shown with the alert sound;
    // SetMacroPrompter replaces this.
    m_prompter = [this]() -> std::unique_ptr<query::Prompter> {
        return std::make_unique<DialogMacroPrompter>(
            this, m_services.workspace(), [this](QWidget* parent, const QString& text) {
                m_services.ShowError("alert.wav", text, parent);
            });
    };
    // The default runs the dialog modally; SetSelectRunner replaces it.
    m_runSelect = [](TFmSelectMap& d) { return d.exec() == QDialog::Accepted; };
    // PNG first; bitmap and GIF stay. The dialog starts where maps were saved
    // last, or in the active site's folder.
    m_chooseSave = [this] {
        return ChooseSaveFile(this, m_services.workspace(), store::SavedFile::Map, kPictureFilters);
    };
    // A cancelled print dialog returns false, and Print then stops before anything is drawn.
    m_choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
}

MapPage::~MapPage() = default;

QString MapPage::Title() const {
    return m_title->text();
}

void MapPage::Forget() {
    // Without the colouring and the OnPolyDraw hook, the next rebuild draws the map uncoloured;
    // MapValid turns false and ShowLegend stops showing legends, but legends already open stay
    // open.
    m_colouring.reset();
    m_map->model().OnPolyDraw = nullptr;
    m_map->model().NeedsRebuild = true;
    m_map->update();
}

void MapPage::PlaceLegend(QWidget* legend) {
    // move() places the window's frame: its height counts the frame too.
    const int height = legend->frameGeometry().height();
    // The legend's top-left goes 1 pixel in and 4 pixels above the map's bottom: a 400-pixel map
    // with a 150-pixel frame puts it at map y 246.
    legend->move(m_map->mapToGlobal(QPoint(1, m_map->height() - height - 4)));
}

bool MapPage::eventFilter(QObject* watched, QEvent* event) {
    // The legend stays over the map's lower-left corner: a page switch lays the map out
    // after the legend was shown, and the window may be moved or resized while it shows.
    const QEvent::Type type = event->type();
    if ((watched == m_map && (type == QEvent::Resize || type == QEvent::Move)) ||
        (watched == &m_services.window() && type == QEvent::Move)) {
        for (QWidget* legend :
             {static_cast<QWidget*>(m_mapLegend), static_cast<QWidget*>(m_hitLegend)})
            if (legend->isVisible()) PlaceLegend(legend);
    }
    // Events always pass on; the filter only watches.
    return QWidget::eventFilter(watched, event);
}

void MapPage::CloseLegends() {
    m_mapLegend->hide();
    m_hitLegend->hide();
}

void MapPage::ShowLegend() {
    // No legend before a successful Draw or after Forget; map types other than all-hits and top
    // ten show none.
    if (!m_colouring) return;
    // Placed once shown, when the window system has given it its frame.
    if (m_type == map::MapType::kAllHits) {
        m_mapLegend->show();
        PlaceLegend(m_mapLegend);
    } else if (map::IsTopTen(m_type)) {
        m_hitLegend->show();
        PlaceLegend(m_hitLegend);
    }
    // Showing the tool window can take activation; the main window gets it back.
    m_services.window().activateWindow();
}

void MapPage::Draw() {
    if (!m_services.workspace().HasActiveSite()) {
        m_services.Warn("alert.wav", "There is no currently selected website.", this);
        return;
    }
    // Holds a cancelled status until the expansion result is assigned.
    Result<map::MapStatement> statement = Status::Cancelled("");
    {
        std::unique_ptr<query::Prompter> prompter = m_prompter();
        statement = map::ExpandMapStatement(m_type, *prompter, LogViewRange());
    }
    if (!statement.ok()) {
        // A parameter that was not given ends the run quietly.
        if (statement.status().code() != StatusCode::kCancelled)
            m_services.ShowError("alert.wav", QString::fromStdString(statement.status().message()),
                                 this);
        return;
    }
    // Copied before the run, so the colouring and the title use the type the statement was
    // expanded for, even if m_type changes meanwhile.
    const map::MapType type = m_type;
    // The worker connects from this snapshot instead of using the live workspace.
    store::WorkspaceSnapshot snapshot = m_services.workspace().Snapshot();
    WorkOptions cancellable;
    cancellable.cancellable = true;
    Result<std::vector<map::MapRow>> rows =
        RunWithProgress(m_services.progressWindow(), "Generating Map Data...", cancellable,
                        [&](Progress& p) -> Result<std::vector<map::MapRow>> {
                            auto db = store::Workspace::Connect(snapshot);
                            if (!db.ok()) return db.status();
                            return map::RunMapStatement(*db, *statement, &p);
                        });
    if (!rows.ok()) {
        // Failure or cancel keeps the previous colouring and title; only a real error shows a
        // message, and the done sound plays either way.
        if (rows.status().code() != StatusCode::kCancelled)
            m_services.ShowError("error.wav", QString::fromStdString(rows.status().message()),
                                 this);
        store::PlaySoundCue(m_services.workspace(), "gotit.wav");
        return;
    }
    m_fileName = statement->fileDisplayName;
    // emplace replaces any earlier colouring, built from the rows and the land brush colour,
    // before it is attached to the model.
    m_colouring.emplace(type, std::move(rows).value(), m_map->model().LandBrush.color);
    map::AttachColouring(m_map->model(), *m_colouring);
    m_title->setText(QString::fromStdString(map::MapTitle(type, m_fileName)));
    // Both legends close before the top-ten rows change; ShowLegend then opens the one that
    // matches the type.
    CloseLegends();
    if (map::IsTopTen(type)) {
        std::vector<std::string> captions;
        // TopTenLegend fills captions alongside the bands, so index k pairs each colour with its
        // caption.
        std::vector<map::LegendBand> legend = map::TopTenLegend(m_colouring->rows(), captions);
        std::vector<std::pair<map::Colour, QString>> rowsShown;
        for (size_t k = 0; k < legend.size(); ++k)
            rowsShown.emplace_back(legend[k].color, QString::fromStdString(captions[k]));
        m_hitLegend->SetRows(rowsShown);
    }
    // Emitted before ShowLegend, with the new title and colouring already in place.
    emit drawn();
    ShowLegend();
    m_map->model().ClearPoints();
    // Points are cleared and a full rebuild is flagged so the next paint draws the new colours.
    m_map->model().NeedsRebuild = true;
    m_map->update();
    store::PlaySoundCue(m_services.workspace(), "gotit.wav");
}

std::optional<map::DateBounds> MapPage::LogViewRange() const {
    // The log grid's date filter; it has none while "Show All Data" is checked.
    LogView* view = m_logView;
    // A missing log view or no date filter means no date bound.
    if (!view || !view->Query().dateRange) return std::nullopt;
    return map::DateBounds{view->Query().dateRange->first, view->Query().dateRange->second};
}

void MapPage::Select() {
    TFmSelectMap dialog(this);
    // Cancelling, or accepting with no type chosen, leaves the type unchanged and draws nothing.
    if (!m_runSelect(dialog) || dialog.MapType() < 0) return;
    m_type = map::MapType(dialog.MapType());
    Draw();
}

void MapPage::FullScreen() {
    m_map->FullScreen();
}

QImage MapPage::Composed(map::Colour background, bool withTitle) {
    map::WorldMapModel& model = m_map->model();
    // The model takes the widget's size, clamped to 1, so the image matches the window even before
    // it is laid out.
    model.SetClientSize(std::max(m_map->width(), 1), std::max(m_map->height(), 1));
    QImage image = m_map->painter().RenderImage(std::max(m_map->width(), 1),
                                                std::max(m_map->height(), 1), background);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBackground(map::ToQColor(map::kSilver));
    // Opaque mode puts the title on a silver box over the map.
    p.setBackgroundMode(Qt::OpaqueMode);
    const QString title = withTitle ? m_title->text() : QString();
    QFontMetrics fm(p.font());
    if (!title.isEmpty())
        p.drawText(image.width() / 2 - fm.horizontalAdvance(title) / 2, 1 + fm.ascent(), title);
    // Chooses the legend the same way ShowLegend does.
    MapLegendWindow* legend = m_type == map::MapType::kAllHits ? m_mapLegend
                              : map::IsTopTen(m_type)          ? m_hitLegend
                                                               : nullptr;
    // No legend before a map is drawn or after Forget.
    if (legend && m_colouring) {
        QImage l = legend->Picture(map::kSilver);
        // The legend's bottom sits 10 pixels above the image's bottom; its left edge is the font
        // height plus 25.
        p.drawImage(fm.height() + 25, image.height() - l.height() - 10, l);
    }
    return image;
}

Status MapPage::SaveTo(const std::filesystem::path& file) {
    // The background is the water colour and the title is included.
    return map::SaveImage(Composed(m_map->model().WaterColor), file);
}

void MapPage::Save() {
    const QString name = m_chooseSave();
    // An empty name means the save dialog was cancelled.
    if (name.isEmpty()) return;
    if (!SaveTo(name.toStdString()).ok())
        m_services.ShowError("alert.wav", "The map could not be saved", this);
}

MapPage::PrintedPage MapPage::LayOutPrintedPage(QSize page, QSize picture) {
    PrintedPage out;
    // The title band is two title heights; e.g. a 1000×700 page gives 28-pixel text and a 56-pixel
    // band, and an 800×400 picture scaled into the 1000×644 room becomes 1000×500 at (0, 128).
    out.titlePixels = std::max(1, page.height() / 25);
    const int band = out.titlePixels * 2;
    out.title = QRect(0, 0, page.width(), band);
    const QRect room(0, band, page.width(), std::max(1, page.height() - band));
    const QSize fitted =
        picture.isEmpty() ? room.size() : picture.scaled(room.size(), Qt::KeepAspectRatio);
    out.map = QRect(QPoint(room.x() + (room.width() - fitted.width()) / 2,
                           room.y() + (room.height() - fitted.height()) / 2),
                    fitted);
    return out;
}

void MapPage::Print() {
    QPrinter printer(QPrinter::HighResolution);
    // Landscape is preset before the dialog, where the user may still change it.
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!m_choosePrinter(printer)) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The title is set in the page's own size above the map, which fills the rest of the page.
    QImage image = Composed(map::kSilver, false);
    printer.setDocName("Quillorbit Spooler");
    QPainter p;
    // If the painter cannot start, nothing prints, but the cursor is still restored.
    if (p.begin(&printer)) {
        const PrintedPage layout =
            LayOutPrintedPage(QSize(p.device()->width(), p.device()->height()), image.size());
        QFont font = p.font();
        // A pixel size ties the title to the device's pixels, so it stays a 25th of the page at
        // any printer resolution.
        font.setPixelSize(layout.titlePixels);
        font.setBold(true);
        p.setFont(font);
        p.drawText(layout.title, Qt::AlignCenter, m_title->text());
        p.drawImage(layout.map, image);
        p.end();
    }
    QApplication::restoreOverrideCursor();
}

}  // namespace quill::app
