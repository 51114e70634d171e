// Charts drawn without a window: the axes Qt Charts is given, label thinning, and the image
// files (GIF read back through Qt's own reader).
#include "charts/chart_render.h"

#include <gtest/gtest.h>

#include <QBarSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QImageReader>
#include <QLineSeries>
#include <QSet>
#include <QValueAxis>
#include <fstream>

#include "support/temp_dir.h"

namespace quill::charts {
namespace {

// Builds a one-series named-bar chart of count countries whose values fall from count down to 1,
// so the largest value comes first and axisMax equals it; Names(3) gives the labels Country 0 to
// Country 2, the values 3, 2 and 1, and an axisMax of 3. Tests change its style or values
// afterwards rather than building data by hand.
ChartData Names(int count) {
    ChartData data;
    data.title = "Hits by Country";
    data.style = ChartStyle::NamedBars;
    data.values.emplace_back();
    for (int i = 0; i < count; ++i) {
        data.pointLabels.push_back("Country " + std::to_string(i));
        data.values[0].push_back(count - i);
    }
    data.axisMax = count;
    return data;
}

// Both axes are category axes (the value axis for its figures); their names tell them apart.
QCategoryAxis* AxisNamed(QChart& chart, const char* name) {
    // qobject_cast yields null for axes that are not a QCategoryAxis, so those are skipped. The
    // first category axis whose objectName matches is returned, or null when none does, so a
    // caller that dereferences the result relies on the chart having set that name.
    for (QAbstractAxis* axis : chart.axes())
        if (auto* c = qobject_cast<QCategoryAxis*>(axis); c && c->objectName() == name) return c;
    return nullptr;
}

// Reads the axis back from the built chart, unlike charts::ValueAxisOf, which works out the
// expected layout from the ChartData alone; the value-axis test compares the two.
QCategoryAxis* ValueAxisOfChart(QChart& chart) {
    return AxisNamed(chart, "values");
}

QCategoryAxis* CategoryAxisOf(QChart& chart) {
    return AxisNamed(chart, "categories");
}

TEST(ChartRender, StylesBecomeBarsLinesAndNamedBars) {
    ChartData data = Names(3);
    struct Case {
        ChartStyle style;
        const char* seriesClass;
    };
    // The same data object is reused for all three cases and only its style changes, so the charts
    // differ by style alone; with a single series the legend stays hidden.
    for (const Case& c :
         {Case{ChartStyle::Bars, "QBarSeries"}, Case{ChartStyle::Line, "QLineSeries"},
          Case{ChartStyle::NamedBars, "QHorizontalBarSeries"}}) {
        data.style = c.style;
        auto chart = MakeChart(data, QSizeF(640, 400));
        ASSERT_EQ(chart->series().size(), 1);
        EXPECT_STREQ(chart->series().front()->metaObject()->className(), c.seriesClass);
        EXPECT_EQ(chart->title(), "Hits by Country");
        EXPECT_FALSE(chart->legend()->isVisible());
    }
}

// The figures and the title come from the chart's data: round ticks up to the largest value,
// thousands separators, bandwidth in a unit named in the title.
TEST(ChartRender, TheValueAxisShowsRoundFiguresAndItsUnit) {
    struct Case {
        double largest;
        ValueUnit unit;
        const char* name;
        QStringList labels;
        const char* title;
    } cases[] = {
        {1234567, ValueUnit::Count, "Hits", {"0", "500,000", "1,000,000", "1,500,000"}, "Hits"},
        {30860659365.0,
         ValueUnit::Bytes,
         "Bandwidth",
         {"0", "5", "10", "15", "20", "25", "30"},
         "Bandwidth (GB)"},
    };
    // Worked case: 1,234,567 hits gives ticks every 500,000, and the top tick, 1,500,000, is the
    // first one at or above the largest value. The byte case must likewise reach at least
    // 30,860,659,365 while its labels are in GB and end at 30. The largest value sits third, so it
    // is not simply the first or the last point.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ChartData data = Names(4);
        data.values[0] = {3, 0, c.largest, 5};
        data.axisMax = c.largest;
        data.unit = c.unit;
        data.valueName = c.name;
        auto chart = MakeChart(data, QSizeF(640, 400));
        QCategoryAxis* axis = ValueAxisOfChart(*chart);
        ASSERT_NE(axis, nullptr);
        EXPECT_EQ(axis->min(), 0);
        // The drawn axis must end exactly where ValueAxisOf says, so the layout that function
        // reports is the one the chart shows.
        EXPECT_EQ(axis->max(), ValueAxisOf(data).max);
        EXPECT_GE(axis->max(), c.largest);
        EXPECT_EQ(axis->categoriesLabels(), c.labels);
        EXPECT_EQ(axis->titleText(), c.title);
    }
}

TEST(ChartRender, MultiSeriesChartsNameTheirSeries) {
    ChartData data;
    data.title = "Hits By Hour";
    data.style = ChartStyle::Line;
    for (int h = 0; h < 24; ++h) data.pointLabels.push_back(HourLabel(h));
    data.seriesLabels = {"03/01/2026", "03/02/2026"};
    data.values = {std::vector<double>(24, 1), std::vector<double>(24, 2)};
    data.axisMax = 2;
    auto chart = MakeChart(data, QSizeF(800, 500));
    ASSERT_EQ(chart->series().size(), 2);
    EXPECT_EQ(chart->series()[1]->name(), "03/02/2026");
    // With more than one series the legend is shown, so the lines can be told apart by name; this
    // is the opposite of the single-series charts above.
    EXPECT_TRUE(chart->legend()->isVisible());
    QCategoryAxis* hours = CategoryAxisOf(*chart);
    ASSERT_NE(hours, nullptr);
    EXPECT_TRUE(hours->categoriesLabels().contains("11 AM"));
}

// More days than the theme has colours: every line still has a colour of its own.
TEST(ChartRender, EachOfTenDaysHasItsOwnColour) {
    ChartData data;
    data.title = "Hits By Hour";
    data.style = ChartStyle::Line;
    for (int h = 0; h < 24; ++h) data.pointLabels.push_back(HourLabel(h));
    // Day d's series is constant at d, so the ten series hold the values 1 to 10 and axisMax is
    // 10.
    for (int d = 1; d <= 10; ++d) {
        data.seriesLabels.push_back("03/" + std::to_string(d) + "/2026");
        data.values.push_back(std::vector<double>(24, d));
    }
    data.axisMax = 10;
    auto chart = MakeChart(data, QSizeF(800, 500));
    // A set of QRgb collapses duplicates, so a size of 10 means no two lines share a colour. The
    // qobject_cast relies on the Line style producing a QLineSeries for every series.
    QSet<QRgb> colours;
    for (QAbstractSeries* s : chart->series())
        colours.insert(qobject_cast<QLineSeries*>(s)->color().rgb());
    EXPECT_EQ(colours.size(), 10);
}

TEST(ChartRender, TwoHundredNamesAreThinnedToFitAnImage) {
    ChartData data = Names(200);
    const QSizeF size(640, 480);
    // At 640x480 there is no room for a line per name among 200, so LabelStep must thin the
    // labels.
    int step = LabelStep(data, size);
    EXPECT_GT(step, 1);
    auto chart = MakeChart(data, size);
    QCategoryAxis* names = CategoryAxisOf(*chart);
    ASSERT_NE(names, nullptr);
    // Ceiling division: every step-th name is kept, starting from the first. With a step of 3 the
    // axis has (200 + 2) / 3 = 67 ticks, and "Country 0" is always among them.
    EXPECT_EQ(names->count(), (200 + step - 1) / step);
    EXPECT_EQ(names->categoriesLabels().front(), "Country 0");
    // On the page the chart grows instead so that every name has its line.
    int tall = HeightForAllLabels(data, 400);
    // HeightForAllLabels must give more than 10 pixels per name for 200 names, and at that height
    // LabelStep falls back to 1, so nothing is thinned.
    EXPECT_GT(tall, 200 * 10);
    EXPECT_EQ(LabelStep(data, QSizeF(640, tall)), 1);
}

TEST(ChartRender, RepeatedLabelsAreAllShown) {
    ChartData data = Names(2);
    data.pointLabels = {"Unknown", "Unknown"};
    auto chart = MakeChart(data, QSizeF(640, 400));
    // QCategoryAxis keys its categories by label text, so a count of 2 holds only if the two
    // identical names end up as distinct label strings on the axis.
    EXPECT_EQ(CategoryAxisOf(*chart)->count(), 2);
}

TEST(ChartRender, RendersIntoAnImageOfTheGivenSize) {
    QImage image = RenderChart(Names(5), QSize(500, 300));
    ASSERT_EQ(image.size(), QSize(500, 300));
    // Something besides the white background was drawn.
    int dark = 0;
    // Samples every second pixel in both directions, a quarter of the image, and counts those
    // darker than mid-grey. More than 50 means that bars, text or axes were drawn on the white
    // background.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    EXPECT_GT(dark, 50);
}

TEST(ChartRender, SavesEveryFormatByItsExtension) {
    test::TempDir dir;
    const ChartData data = Names(5);
    struct Case {
        const char* name;
        const char* format;  // as Qt's reader names it
    };
    // The c.GIF case shows that the file extension is matched regardless of letter case.
    // QImageReader then reports the format it detects in the written file.
    for (const Case& c : {Case{"c.gif", "gif"}, Case{"c.GIF", "gif"}, Case{"c.bmp", "bmp"},
                          Case{"c.png", "png"}, Case{"c.svg", "svg"}}) {
        auto file = dir.path() / c.name;
        ASSERT_TRUE(SaveChart(data, QSize(400, 300), file).ok()) << c.name;
        QImageReader reader(QString::fromStdString(file.string()));
        EXPECT_EQ(reader.format(), c.format) << c.name;
        // Only the raster formats are checked for the requested pixel size.
        if (std::string(c.format) != "svg") {
            EXPECT_EQ(reader.size(), QSize(400, 300)) << c.name;
        }
    }
    // Qt has no PDF image reader, so the PDF file is checked by its first four bytes, the "%PDF"
    // header that every PDF file starts with.
    auto pdf = dir.path() / "c.pdf";
    ASSERT_TRUE(SaveChart(data, QSize(400, 300), pdf).ok());
    std::ifstream in(pdf, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
}

}  // namespace
}  // namespace quill::charts

namespace quill::charts {
namespace {

// The Charts page refills one chart again and again.
TEST(ChartRender, RefillingReplacesSeriesAndAxes) {
    // Three fills in a row on one QChart, with different styles and point counts. If FillChart
    // added series and axes to the old ones instead of replacing them, the totals below would
    // exceed one series and two axes. A count of 4 shows that the axis found is the one from the
    // last fill.
    QChart chart;
    FillChart(chart, Names(3), QSizeF(640, 400));
    ChartData line = Names(5);
    line.style = ChartStyle::Line;
    FillChart(chart, line, QSizeF(640, 400));
    FillChart(chart, Names(4), QSizeF(640, 400));
    EXPECT_EQ(chart.series().size(), 1);
    EXPECT_EQ(chart.axes().size(), 2);
    EXPECT_EQ(CategoryAxisOf(chart)->count(), 4);
}

}  // namespace
}  // namespace quill::charts
