// The windows of Import Only: the status window TFmImportStatus that follows an import run on
// a worker thread, and the format prompt TFmSelectLogType.
#pragma once

#include <QDialog>
#include <QTime>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "import/import_driver.h"

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quill::app {

// A document flying from one folder to another while the window is shown.
class FileCopyAnimation : public QWidget {
    Q_OBJECT
public:
    explicit FileCopyAnimation(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {220, 44}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_step = 0;
};

class TFmImportStatus : public QDialog {
    Q_OBJECT
public:
    explicit TFmImportStatus(QWidget* parent = nullptr);
    ~TFmImportStatus() override;

    // The progress the import driver reports to; its calls may come from any thread and are
    // shown on this window's thread. Cancel sets its cancel flag (the current file ends).
    import::ImportProgress& progress();
    // Called on the worker thread with each line count the driver reports (tests).
    void SetLineHook(std::function<void(int64_t currentLine)> hook);

    // What the window shows (also for tests).
    void ShowFile(const QString& fileName, int64_t totalLines);
    void ShowLine(int64_t current, int64_t total);
    void ShowStatusLine(const QString& text);
    // The index phase after the lines are read: `built` of `count` indexes are done. The bar
    // follows the indexes, the line names the one being built, and Cancel is not offered.
    void ShowIndexPhase(int built, int count);
    QString FileName() const;
    QString CurrentRecord() const;
    QString TotalRecords() const;
    QString CommitLine() const;
    bool CommitLineVisible() const;
    int Percent() const;

    // Why Cancel is not offered while indexes are built.
    QLabel* noCancelNote() const { return m_noCancel; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void cancelPressed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    class Forwarder;

    QLabel* m_fileName;
    QLabel* m_currentRecord;
    QLabel* m_totalRecords;
    QProgressBar* m_gauge;
    QLabel* m_commitLine;
    QLabel* m_noCancel;
    QPushButton* m_cancel;
    FileCopyAnimation* m_animation;
    std::unique_ptr<Forwarder> m_progress;
};

class TFmSelectLogType : public QDialog {
    Q_OBJECT
public:
    explicit TFmSelectLogType(QWidget* parent = nullptr);
    // The chosen format (the first item preselected).
    import::LogFormat Format() const;
    void SetFormat(import::LogFormat format);
    // Shows the prompt modally: the chosen format, or nullopt for Cancel.
    static std::optional<import::LogFormat> Ask(QWidget* parent);

    // The formats' radio buttons, by id from 0 (the first format) on.
    QButtonGroup* formats() const { return m_formats; }

private:
    QButtonGroup* m_formats;
    std::vector<import::LogFormat> m_offered;  // by button id
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

}  // namespace quill::app
