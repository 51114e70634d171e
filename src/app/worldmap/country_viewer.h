// TFmCountries: the country list viewer, "Internet Country / Domains". The country domains of
// the countries table with their flags beside a world map: a click in the list paints the
// country red on the map; a click on the map paints the country yellow and moves the list to
// it. Closing only hides the window; it keeps its state until the program ends.
#pragma once

#include <QWidget>
#include <vector>

#include "map/country_list.h"

class QLabel;
class QTableWidget;
class QToolButton;

namespace quill::app {

class AppServices;
class TWorldMap;

class TFmCountries : public QWidget {
    Q_OBJECT
public:
    explicit TFmCountries(AppServices& services, QWidget* parent = nullptr);
    ~TFmCountries() override;

    QTableWidget* countryList() const { return m_grid; }
    TWorldMap* worldMap() const { return m_map; }
    QLabel* statusPanel() const { return m_status; }
    QToolButton* fullScreenButton() const { return m_fullScreen; }

    // The country of the list's current row ("" when the list is empty).
    QString CurrentCountry() const;
    // The list row (as shown) of a country name, compared without letter case; -1 for none.
    int RowOfCountry(const QString& name) const;

    // A click in the list: paints the current row's country red and names it in the status panel.
    void CountryListClicked();
    // A click on polygon `index` of the map.
    void MapPolygonClicked(int index);
    // "Full Screen": the whole world, then the list's country red again.
    void FullScreenClicked();

    const std::vector<int>& HighlightedPolygons() const { return m_highlighted; }
    int ClickedPolygon() const { return m_clicked; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadCountries(AppServices& services);
    // Paints the current row's country red (the earlier one back in silver).
    void Highlight(bool updateCaption);
    const map::CountryEntry* CurrentEntry() const;

    QTableWidget* m_grid;
    TWorldMap* m_map;
    QLabel* m_status;
    QToolButton* m_fullScreen;
    std::vector<map::CountryEntry> m_countries;
    std::vector<int> m_highlighted;
    int m_clicked = -1;
    bool m_chosen = false;  // a country was chosen in the list: redraws paint it again
};

// Shows the viewer of `main`, creating it the first time.
void ShowCountryViewer(AppServices& services);

}  // namespace quill::app
