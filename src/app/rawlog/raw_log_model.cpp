/*
 * Maps the file for display and builds the line index on a worker, which reads the file in 1 MiB
 * blocks through a LineScanner. Every 50 ms the worker posts the new checkpoints, the line count
 * and the longest line to the model. A final post sends the complete list. Line looks up a line's
 * bytes in the mapping with LineAt. Close cancels and waits for the worker before it unmaps, and
 * the destructor calls Close, so the job, which captures `this`, never outlives the model.
 */
#include "app/rawlog/raw_log_model.h"

#include <chrono>
#include <fstream>

#include "app/rawlog/line_index.h"

namespace quill::app {
namespace {

// A line longer than this shows cut (a line of a few megabytes would stall the painter).
constexpr int64_t kShownBytes = 64 * 1024;
constexpr auto kReportInterval = std::chrono::milliseconds(50);

}  // namespace

RawLogModel::RawLogModel(QObject* parent) : QAbstractListModel(parent) {}

RawLogModel::~RawLogModel() {
    Close();
}

bool RawLogModel::Open(const QString& fileName, QString* error) {
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        if (error) *error = file->errorString();
        return false;
    }
    const qint64 size = file->size();
    // An empty file is not mapped: m_text stays empty and the model opens with zero lines.
    const uchar* mapped = size > 0 ? file->map(0, size) : nullptr;
    if (size > 0 && !mapped) {
        if (error) *error = file->errorString();
        return false;
    }
    // The file shown so far stays until the new one is known to open.
    Close();
    beginResetModel();
    m_file = std::move(file);
    m_text =
        mapped ? std::string_view(reinterpret_cast<const char*>(mapped), static_cast<size_t>(size))
               : std::string_view();
    endResetModel();

    // The index is built from plain reads of the file rather than the mapping, so building it
    // does not pull the whole file into this process's memory.
    const std::string path = fileName.toStdString();
    m_job.Start([this, path, size](JobProgress& p) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> buffer(1 << 20);
        LineScanner scanner;
        size_t reported = 0;
        auto last = std::chrono::steady_clock::now();
        auto report = [this, &p, &scanner, &reported](bool final) {
            // Only the checkpoints added since the last report are sent, starting at index
            // `reported`.
            std::vector<int64_t> fresh(scanner.Checkpoints().begin() + static_cast<long>(reported),
                                       scanner.Checkpoints().end());
            reported = scanner.Checkpoints().size();
            p.Post([this, fresh = std::move(fresh), lines = scanner.Lines(),
                    longest = scanner.LongestLine(), final] {
                // Finish may have dropped a trailing checkpoint that was already sent, so the
                // final report resends the whole list (reported is reset to 0) and replaces it.
                if (final) m_checkpoints.clear();  // the final list replaces what came before
                m_checkpoints.insert(m_checkpoints.end(), fresh.begin(), fresh.end());
                // Rows are only ever added. For example, going from 1000 lines to 1500 inserts
                // rows 1000 to 1499.
                if (lines > m_lines) {
                    beginInsertRows({}, static_cast<int>(m_lines), static_cast<int>(lines - 1));
                    m_lines = lines;
                    endInsertRows();
                }
                m_longest = longest;
                emit indexChanged();
            });
        };
        int64_t offset = 0;
        while (!p.Cancelled() && in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto got = static_cast<int64_t>(in.gcount());
            // The last short read sets the stream's fail state, but its bytes are still fed before
            // the loop ends.
            if (got <= 0) break;
            scanner.Feed(std::string_view(buffer.data(), static_cast<size_t>(got)), offset);
            offset += got;
            const auto now = std::chrono::steady_clock::now();
            if (now - last >= kReportInterval) {
                report(false);
                last = now;
            }
        }
        // A cancelled index posts nothing more, and the model keeps what was already reported.
        if (p.Cancelled()) return;
        // The mapping covers only `size` bytes, so a file that grew while it was read is counted
        // only up to that size for its last line.
        scanner.Finish(std::min<int64_t>(offset, size));
        reported = 0;
        report(true);
    });
    return true;
}

void RawLogModel::Close() {
    m_job.Cancel();
    m_job.Wait();
    beginResetModel();
    m_text = {};
    m_file.reset();  // unmaps
    m_text = {};
    m_checkpoints.clear();
    m_lines = 0;
    m_longest = 0;
    endResetModel();
    emit indexChanged();
}

QString RawLogModel::Line(int64_t line) const {
    // Also returns an empty string when the line's checkpoint has not arrived yet.
    if (line < 0 || line >= m_lines ||
        line / LineScanner::kStride >= static_cast<int64_t>(m_checkpoints.size()))
        return {};
    std::string_view bytes = LineAt(m_text, m_checkpoints, line);
    // Only the first kShownBytes bytes of a long line are turned into text.
    if (static_cast<int64_t>(bytes.size()) > kShownBytes) bytes = bytes.substr(0, kShownBytes);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

int RawLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_lines);
}

QVariant RawLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return Line(index.row());
    return {};
}

}  // namespace quill::app
