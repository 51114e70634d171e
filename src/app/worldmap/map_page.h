// MapPage: the content of the World Map page: the navy title panel with `Label5`, the map
// `WorldMap1` coloured from the current map type's result, the command buttons, the Select
// Map Type dialog and the two legend windows. Draw answers the parameters on the
// user-interface thread, then runs the statement on a worker thread under the progress window.
#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "map/traffic_map.h"
#include "query/macro_expansion.h"

class QComboBox;
class QLabel;
class QPrinter;

namespace quill::app {

class AppServices;
class LogView;
class TWorldMap;

// Select Map Type: choosing an item accepts; Esc cancels.
class TFmSelectMap : public QDialog {
    Q_OBJECT
public:
    explicit TFmSelectMap(QWidget* parent = nullptr);
    QComboBox* mapTypes() const { return m_combo; }
    int MapType() const;  // -1 while none is chosen
    void accept() override;

private:
    QComboBox* m_combo;
};

// A legend tool window: coloured squares with captions.
class MapLegendWindow : public QWidget {
    Q_OBJECT
public:
    explicit MapLegendWindow(const QString& name, QWidget* parent = nullptr);
    void SetRows(const std::vector<std::pair<map::Colour, QString>>& rows);
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    QString Caption(int row) const { return m_rows[row].second; }
    map::Colour RowColour(int row) const { return m_rows[row].first; }
    // The legend drawn on `background` (print and save put it on the map picture).
    QImage Picture(map::Colour background) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<std::pair<map::Colour, QString>> m_rows;
};

class MapPage : public QWidget {
    Q_OBJECT
public:
    // `logView` (may be null) is the Log Data page whose date filter the maps follow.
    MapPage(AppServices& services, LogView* logView, QWidget* parent = nullptr);
    ~MapPage() override;

    void Draw();
    void Select();
    void Print();
    void Save();
    void FullScreen();

    map::MapType Type() const { return m_type; }

    void SetType(map::MapType type) { m_type = type; }
    QString Title() const;
    TWorldMap* worldMap() const { return m_map; }
    MapLegendWindow* MapLegend() const { return m_mapLegend; }
    MapLegendWindow* HitLegend() const { return m_hitLegend; }
    bool MapValid() const { return m_colouring.has_value(); }
    QString LastClickedCountry() const { return m_lastClicked; }
    void CloseLegends();
    void ShowLegend();
    // The map picture with the title (unless `withTitle` is false) and the legend, as printed
    // and saved.
    QImage Composed(map::Colour background, bool withTitle = true);
    // Where a printed page holds the title and the map: the title in a band at the top (its
    // font a 25th of the page's height), the map below it as large as the rest of the page
    // allows, its shape kept, centred.
    struct PrintedPage {
        QRect title;
        QRect map;
        int titlePixels;
    };
    static PrintedPage LayOutPrintedPage(QSize page, QSize picture);
    // Saves as Save does: by the name's extension (PNG, GIF), else a Windows bitmap.
    Status SaveTo(const std::filesystem::path& file);
    // The site changed or its tables were closed: white land again.
    void Forget();

    // What tests replace.
    using PrompterFn = std::function<std::unique_ptr<query::Prompter>()>;
    void SetMacroPrompter(PrompterFn fn) { m_prompter = std::move(fn); }
    void SetSelectRunner(std::function<bool(TFmSelectMap&)> fn) { m_runSelect = std::move(fn); }
    void SetSaveChooser(std::function<QString()> fn) { m_chooseSave = std::move(fn); }
    void SetPrinterChooser(std::function<bool(QPrinter&)> fn) { m_choosePrinter = std::move(fn); }

    // The log view's date range, which bounds the bandwidth map; none when the log view
    // shows all data.
    std::optional<map::DateBounds> LogViewRange() const;

signals:
    // After a map was drawn (the window then shows its legend when the page comes back).
    void drawn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceLegend(QWidget* legend);

    AppServices& m_services;
    LogView* m_logView;
    map::MapType m_type = map::MapType::kAllHits;
    QLabel* m_title;
    TWorldMap* m_map;
    MapLegendWindow* m_mapLegend;
    MapLegendWindow* m_hitLegend;
    std::optional<map::TrafficColouring> m_colouring;
    std::string m_fileName;
    QString m_lastClicked;
    PrompterFn m_prompter;
    std::function<bool(TFmSelectMap&)> m_runSelect;
    std::function<QString()> m_chooseSave;
    std::function<bool(QPrinter&)> m_choosePrinter;
};

}  // namespace quill::app
