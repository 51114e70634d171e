// The lines of a log file as a list model over the file mapped into memory: only the lines
// on screen are read, so a multi-gigabyte log opens at once with flat memory. The line index
// grows while a worker reads the file (Open returns before it ends).
#pragma once

#include <QAbstractListModel>
#include <QFile>
#include <memory>
#include <string_view>
#include <vector>

#include "app/worker.h"

namespace quill::app {

class RawLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit RawLogModel(QObject* parent = nullptr);
    ~RawLogModel() override;

    // Maps the file and starts indexing its lines; on failure the model is left as it was and
    // the error's text is returned.
    bool Open(const QString& fileName, QString* error);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    // True while the line index is still being built.
    bool Indexing() const { return m_job.Running(); }
    // Waits until the index is complete (tests, benchmarks).
    void WaitForIndex() { m_job.Wait(); }
    int64_t LineCount() const { return m_lines; }
    // The length in bytes of the longest line found so far.
    int64_t LongestLine() const { return m_longest; }
    QString Line(int64_t line) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    // The index grew (more lines, a longer longest line) or was completed.
    void indexChanged();

private:
    std::unique_ptr<QFile> m_file;
    std::string_view m_text;  // the mapped bytes
    std::vector<int64_t> m_checkpoints;
    int64_t m_lines = 0;
    int64_t m_longest = 0;
    BackgroundJob m_job;
};

}  // namespace quill::app
