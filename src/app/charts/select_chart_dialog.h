// TFmSelectChart: the Select Chart Data dialog of the Charts page. A list of the thirteen
// charts and "Use Multi-Series Chart", which only the by-hour charts offer.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace quill::app {

class TFmSelectChart : public QDialog {
    Q_OBJECT
public:
    explicit TFmSelectChart(QWidget* parent = nullptr);
    QComboBox* chartList() const { return m_combo; }
    QCheckBox* useMultiSeries() const { return m_multi; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The chosen chart (-1 while none is chosen) and the box's state.
    int ChartType() const;
    bool MultiSeries() const;
    // Ok and Enter accept only when a chart is chosen.
    void accept() override;

private:
    void ChartChosen(int index);
    QComboBox* m_combo;
    QCheckBox* m_multi;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

}  // namespace quill::app
