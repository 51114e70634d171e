/*
 * Builds the Select Chart Data dialog: a drop-down filled from the chart type table, a "Use
 * Multi-Series Chart" box and Ok/Cancel. The list starts with no choice, and the box is enabled
 * only for charts for which charts::UsesMultiSeries is true. Ok and Enter route through the
 * overridden accept, which keeps the dialog open until a chart is picked. After an accepted exec,
 * the caller reads ChartType and MultiSeries.
 */
#include "app/charts/select_chart_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "charts/chart_types.h"

namespace quill::app {

TFmSelectChart::TFmSelectChart(QWidget* parent) : QDialog(parent) {
    setObjectName("TFmSelectChart");
    setWindowTitle("Select Chart Data");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* text = new QLabel(
        "Select the Data to Chart from the drop-down list and click Ok.  Press Esc to Cancel "
        "the selection",
        this);
    text->setWordWrap(true);
    auto* label = new QLabel("Chart Data:", this);
    m_combo = new QComboBox(this);
    m_combo->setObjectName("chartcombo");
    for (int type = 0; type < charts::kChartTypeCount; ++type)
        m_combo->addItem(charts::ChartTypeAt(type).item);
    // Makes the whole list visible at once, without a scroll bar.
    m_combo->setMaxVisibleItems(charts::kChartTypeCount);
    // With no initial choice, ChartType returns -1 and accept refuses to close. The user's first
    // pick also moves the index away from -1, so currentIndexChanged fires and ChartChosen runs
    // even for item 0.
    m_combo->setCurrentIndex(-1);
    m_combo->setMinimumContentsLength(28);
    m_multi = new QCheckBox("Use Multi-Series Chart", this);
    m_multi->setObjectName("cbUseMulti");
    m_multi->setEnabled(false);
    m_ok = new QPushButton("Ok", this);
    m_ok->setObjectName("btnOk");
    m_ok->setDefault(true);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setObjectName("Button1");
    label->setBuddy(m_combo);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_combo, 1);
    layout->addLayout(row);
    layout->addWidget(m_multi);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_combo, &QComboBox::currentIndexChanged, this, &TFmSelectChart::ChartChosen);
    connect(m_ok, &QPushButton::clicked, this, &TFmSelectChart::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TFmSelectChart::reject);
    if (parent) {
        // adjustSize is called before move so that rect() already has the fixed size, which
        // centres the dialog on the parent's top-level window.
        adjustSize();
        move(parent->window()->geometry().center() - rect().center());
    }
}

void TFmSelectChart::ChartChosen(int index) {
    const bool byHour = charts::UsesMultiSeries(index);
    m_multi->setEnabled(byHour);
    // Each time a chart that offers multi-series is picked, the box starts unchecked.
    if (byHour) m_multi->setChecked(false);
}

int TFmSelectChart::ChartType() const {
    return m_combo->currentIndex();
}

bool TFmSelectChart::MultiSeries() const {
    return m_multi->isChecked();
}

void TFmSelectChart::accept() {
    // When nothing is chosen, this returns without closing, so Ok and the default-button Enter do
    // nothing.
    if (m_combo->currentIndex() < 0) return;
    QDialog::accept();
}

}  // namespace quill::app
