/*
 * Shows the country domain list with flags beside a world map, kept at a 2:1 shape. The list is
 * read whole from the workspace once, in the constructor. Each grid row carries its index into the
 * loaded vector so it survives sorting. A list click paints the chosen country's polygons red and
 * remembers their indices so the next change can restore them to silver. A map click paints one
 * polygon yellow and moves the list to the matching country. Full screen and resizes repaint the
 * red country once one has been chosen. ShowCountryViewer reuses the one viewer it finds among the
 * main window's direct children.
 */
#include "app/worldmap/country_viewer.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "app/worldmap/world_map.h"
#include "map/traffic_map.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

constexpr int kFlagColumn = 0;
constexpr int kCodeColumn = 1;
constexpr int kNameColumn = 2;
// Sorting moves rows, so a grid row number stops matching the index into m_countries; this role
// keeps the real index.
constexpr int kEntryRole = Qt::UserRole + 1;  // the row's index in the loaded list
// Grid rows are this height plus 6 pixels.
const QSize kFlagSize(16, 12);

// Holds the map at the world's own shape (twice as wide as high), centred in whatever room the
// window gives it: a map drawn into the whole panel was squashed.
class AspectFrame : public QWidget {
public:
    AspectFrame(QWidget* parent, double ratio) : QWidget(parent), m_ratio(ratio) {}
    void SetChild(QWidget* child) {
        m_child = child;
        child->setParent(this);
    }

protected:
    // With ratio 2 and a 400x300 frame, w=400 and h=200 fit, so the child sits at (0,50) at
    // 400x200. With a 400x150 frame, h=200 is too tall, so h=150 and w=300, placed at (50,0).
    // std::max keeps the child at least 1x1 when the frame collapses.
    void resizeEvent(QResizeEvent*) override {
        if (!m_child) return;
        int w = width();
        int h = static_cast<int>(w / m_ratio);
        if (h > height()) {
            h = height();
            w = static_cast<int>(h * m_ratio);
        }
        m_child->setGeometry((width() - w) / 2, (height() - h) / 2, std::max(w, 1), std::max(h, 1));
    }

private:
    double m_ratio;
    QWidget* m_child = nullptr;
};

// The picture is raw image bytes whose format QImage detects. Empty or undecodable bytes give a
// null icon, so that row shows no flag. The image is fitted inside 16x12 without distortion.
QIcon FlagIcon(const std::string& picture) {
    if (picture.empty()) return {};
    QImage image = QImage::fromData(reinterpret_cast<const uchar*>(picture.data()),
                                    static_cast<int>(picture.size()));
    if (image.isNull()) return {};
    return QIcon(
        QPixmap::fromImage(image.scaled(kFlagSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace

TFmCountries::TFmCountries(AppServices& services, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("FmCountries");
    setWindowTitle("Internet Country / Domains");

    auto* listPanel = new QWidget(this);
    listPanel->setObjectName("Panel1");
    auto* left = new QVBoxLayout(listPanel);
    left->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableWidget(0, 3, listPanel);
    m_grid->setObjectName("dxDBGrid1");
    m_grid->setHorizontalHeaderLabels({QString(), "Domain", "Country"});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setIconSize(kFlagSize);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(kFlagSize.height() + 6);
    m_grid->setWordWrap(false);
    left->addWidget(m_grid);

    auto* mapPanel = new QWidget(this);
    mapPanel->setObjectName("Panel2");
    auto* right = new QVBoxLayout(mapPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    auto* mapFrame = new AspectFrame(mapPanel, 2.0);
    mapFrame->setObjectName("MapFrame");
    m_map = new TWorldMap(mapFrame);
    mapFrame->SetChild(m_map);
    right->addWidget(mapFrame, 1);
    auto* statusBar = new QWidget(mapPanel);
    statusBar->setObjectName("Panel3");
    statusBar->setAutoFillBackground(true);
    QPalette gray = statusBar->palette();
    gray.setColor(QPalette::Window, QColor(128, 128, 128));
    gray.setColor(QPalette::WindowText, Qt::white);
    gray.setColor(QPalette::ButtonText, Qt::white);
    statusBar->setPalette(gray);
    auto* status = new QHBoxLayout(statusBar);
    status->setContentsMargins(2, 1, 2, 1);
    m_status = new QLabel(statusBar);
    m_status->setObjectName("Panel3Text");
    QFont bold = m_status->font();
    bold.setBold(true);
    m_status->setFont(bold);
    m_status->setTextFormat(Qt::PlainText);
    status->addWidget(m_status, 1);
    m_fullScreen = new QToolButton(statusBar);
    m_fullScreen->setObjectName("SpeedButton1");
    m_fullScreen->setText("Full Screen");
    m_fullScreen->setAutoRaise(true);
    status->addWidget(m_fullScreen);
    right->addWidget(statusBar);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(listPanel);
    layout->addWidget(mapPanel, 1);

    // Land is silver; only land polygons answer clicks (states, lakes and rivers are left
    // out, so a click on a lake selects the country around it). The right button zooms.
    map::WorldMapModel& model = m_map->model();
    model.WaterColor = map::kBlue;
    model.LandBrush.color = map::kSilver;
    model.LakeBrush.color = map::kBlue;
    model.LakePen.color = map::kBlue;
    model.DetailOptions = 0;
    model.EnableUpdatedPoints = true;
    model.ShowPoints = model.ShowLines = model.ShowPointLabels = false;
    model.PolyDrawMask = 28;
    model.PolyClickExcludeMask = 28;
    m_map->PointMouseButton = Qt::LeftButton;
    m_map->ZoomMouseButton = Qt::RightButton;
    (void)model.SetMapfile(services.workspace().MapDataDir() / "wrldcmpl.dat");
    model.ActiveDraw = true;
    m_map->SetZoomMode(true);
    m_map->SetRestCursorShape(Qt::PointingHandCursor);
    // `services` is captured by reference, so it must outlive this window.
    connect(m_map, &TWorldMap::mapLoadFailed, this, [&services, this](const QString& message) {
        services.ShowError("error.wav", message, this);
    });

    // The rows are loaded before the columns are sized, so the flag column fits the icons actually
    // present.
    LoadCountries(services);
    m_grid->resizeColumnToContents(kFlagColumn);
    m_grid->setColumnWidth(kCodeColumn, 56);
    m_grid->setColumnWidth(kNameColumn, 160);
    // The list panel gets a fixed width of three columns, a scroll bar and two frame widths, so
    // only the map panel (stretch 1) grows with the window.
    listPanel->setFixedWidth(m_grid->columnWidth(kFlagColumn) + 56 + 160 +
                             m_grid->verticalScrollBar()->sizeHint().width() +
                             2 * m_grid->frameWidth());

    connect(m_grid, &QTableWidget::cellClicked, this, [this] { CountryListClicked(); });
    connect(m_map, &TWorldMap::polyClicked, this, [this](int i) { MapPolygonClicked(i); });
    connect(m_fullScreen, &QToolButton::clicked, this, [this] { FullScreenClicked(); });

    // The window is centred on the primary screen's free area; with no screen it stays where Qt
    // placed it.
    resize(548, 315);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFmCountries::~TFmCountries() = default;

// A failed read leaves m_countries unchanged (empty on first use), so the grid shows no rows and
// no error is reported.
void TFmCountries::LoadCountries(AppServices& services) {
    // The countries table is the installed list of a few hundred domains: read whole.
    Result<std::vector<map::CountryEntry>> rows = map::LoadCountryList(services.workspace().db());
    if (rows.ok()) m_countries = std::move(rows).value();
    m_grid->setRowCount(static_cast<int>(m_countries.size()));
    for (size_t i = 0; i < m_countries.size(); ++i) {
        const map::CountryEntry& c = m_countries[i];
        const int row = static_cast<int>(i);
        auto* flag = new QTableWidgetItem(FlagIcon(c.flag), QString());
        auto* code = new QTableWidgetItem(QString::fromStdString(c.code));
        auto* name = new QTableWidgetItem(QString::fromStdString(c.name));
        // All three cells carry the index, so it can be read from whichever cell is looked up.
        for (QTableWidgetItem* item : {flag, code, name}) item->setData(kEntryRole, row);
        m_grid->setItem(row, kFlagColumn, flag);
        m_grid->setItem(row, kCodeColumn, code);
        m_grid->setItem(row, kNameColumn, name);
    }
    // Sorting is switched on only after filling; while sorting is on, setItem moves rows as they
    // are filled and later cells would land in the wrong rows.
    m_grid->horizontalHeader()->setSortIndicator(kNameColumn, Qt::AscendingOrder);
    m_grid->setSortingEnabled(true);
    // This selects the first row shown, the first name in alphabetical order, but m_chosen stays
    // false, so nothing turns red before a click.
    if (!m_countries.empty()) m_grid->setCurrentCell(0, kNameColumn);
}

// Reads the stored index from the name cell rather than using the row number, because sorting
// reorders rows.
const map::CountryEntry* TFmCountries::CurrentEntry() const {
    const int row = m_grid->currentRow();
    if (row < 0) return nullptr;
    QTableWidgetItem* item = m_grid->item(row, kNameColumn);
    if (!item) return nullptr;
    return &m_countries[static_cast<size_t>(item->data(kEntryRole).toInt())];
}

QString TFmCountries::CurrentCountry() const {
    const map::CountryEntry* entry = CurrentEntry();
    return entry ? QString::fromStdString(entry->name) : QString();
}

// Scans rows in their displayed order, so the result can be passed straight to setCurrentCell.
int TFmCountries::RowOfCountry(const QString& name) const {
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (m_grid->item(row, kNameColumn)->text().compare(name, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

// The previously red polygons go back to silver before the new ones are painted. The status panel
// names the last polygon painted and then the country, for example "  X  ( Y )". The polygon part
// is empty when the country has no polygons.
void TFmCountries::Highlight(bool updateCaption) {
    m_map->EnsurePicture();
    for (int i : m_highlighted) m_map->DrawPolygon(i, map::kBlack, map::kSilver, 0);
    m_highlighted.clear();
    const map::CountryEntry* entry = CurrentEntry();
    if (!entry) return;
    const std::vector<map::TPolyObject>& polys = m_map->model().GetPolyList();
    std::string last;
    for (int i : map::PolygonsOfCountry(polys, entry->name)) {
        m_highlighted.push_back(i);
        m_map->DrawPolygon(i, map::kBlack, map::kRed, 0);
        last = polys[static_cast<size_t>(i)].Name;
    }
    if (updateCaption)
        m_status->setText(QString::fromStdString("  " + last + "  ( " + entry->name + " )"));
}

void TFmCountries::CountryListClicked() {
    // Once set, this flag makes full screen and resizes repaint the red country.
    m_chosen = true;
    Highlight(true);
}

void TFmCountries::MapPolygonClicked(int index) {
    const std::vector<map::TPolyObject>& polys = m_map->model().GetPolyList();
    // Indices outside the polygon list are ignored, leaving the map and the list untouched.
    if (index < 0 || index >= static_cast<int>(polys.size())) return;
    m_map->EnsurePicture();
    // Only one polygon is yellow at a time; the previous one goes back to silver first.
    if (m_clicked >= 0) m_map->DrawPolygon(m_clicked, map::kBlack, map::kSilver, 0);
    m_clicked = index;
    const std::string& name = polys[static_cast<size_t>(index)].Name;
    const int found = map::CountryRowOfPolygon(m_countries, name);
    if (found >= 0) {
        const std::string& country = m_countries[static_cast<size_t>(found)].name;
        const int row = RowOfCountry(QString::fromStdString(country));
        m_grid->setCurrentCell(row, kNameColumn);
        m_grid->scrollToItem(m_grid->item(row, kNameColumn), QAbstractItemView::PositionAtCenter);
        m_status->setText(QString::fromStdString("  " + name + "  ( " + country + " )"));
    } else {
        m_status->setText(QString::fromStdString("  " + name));
    }
    // The list's country loses its red; the list itself is kept for the next redraw.
    for (int i : m_highlighted) m_map->DrawPolygon(i, map::kBlack, map::kSilver, 0);
    // Yellow is painted last, so a clicked polygon that belongs to the red country shows yellow.
    m_map->DrawPolygon(index, map::kBlack, map::kYellow, 0);
}

void TFmCountries::FullScreenClicked() {
    // The whole-world view is drawn afresh with plain land, so the red country is repainted while
    // the caption is left as it is. The yellow polygon is not repainted.
    m_map->FullScreen();
    if (m_chosen) Highlight(false);
}

void TFmCountries::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // After the map has taken its new size: the new picture has plain land.
    if (m_chosen)
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) Highlight(false);
        });
}

void ShowCountryViewer(AppServices& services) {
    // Only direct children of the main window are searched, so the same viewer, with its state, is
    // shown again instead of a new one.
    auto* viewer =
        services.window().findChild<TFmCountries*>(QString(), Qt::FindDirectChildrenOnly);
    if (!viewer) viewer = new TFmCountries(services, &services.window());
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

}  // namespace quill::app
