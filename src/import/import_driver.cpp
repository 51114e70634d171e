#include "import/import_driver.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "base/number_format.h"
#include "base/strings.h"
#include "import/classify.h"
#include "import/duplicate_filter.h"
#include "import/hit_writer.h"
#include "import/import_bookkeeping.h"
#include "import/line_reader.h"
#include "import/log_stream.h"
#include "import/parse_thread.h"
#include "store/country_database.h"
#include "store/log_indexes.h"
#include "store/schema.h"
#include "store/site_lock.h"
#include "store/sqlite_db.h"
#include "store/wal_checkpointer.h"
#include "store/workspace.h"

namespace quill::import {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kMaxDropReasons = 5;
constexpr int64_t kProgressEvery = 512;

double SecondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

const char* LogSchema() {
    return store::Info(store::Table::Log).schema;
}

void ExecOrThrow(store::Database& db, const std::string& sql) {
    Status s = db.Exec(sql);
    if (!s.ok()) throw Error(s);
}

// The DNS cache and the country names.
class TableLookup : public HostLookup {
public:
    explicit TableLookup(store::Database& db) : m_db(db) {
        if (auto st = db.Prepare("SELECT HOST_NAME FROM DNS WHERE IP_ADDRESS = ?1"); st.ok())
            m_dns = std::move(st.value());
        if (auto st = db.Prepare("SELECT COUNTRY_CODE, COUNTRY_NAME FROM countries"); st.ok()) {
            while (st->Step()) m_countries.emplace(ToLower(st->Text(0)), st->Text(1));
        }
    }
    // Asked once per address: the importer keeps what the host rules made of it.
    std::optional<std::string> CachedHostName(const std::string& address) override {
        std::optional<std::string> name;
        if (m_dns) {
            m_dns.Reset();
            m_dns.Bind(1, address);
            if (m_dns.Step()) name = m_dns.Text(0);
            m_dns.Reset();
        }
        return name;
    }
    std::string CountryName(const std::string& suffix) override {
        auto it = m_countries.find(ToLower(suffix));
        return it == m_countries.end() ? std::string() : it->second;
    }
    const std::unordered_map<std::string, std::string>& countries() const { return m_countries; }

private:
    store::Database& m_db;
    store::Statement m_dns;
    std::unordered_map<std::string, std::string> m_countries;
};

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class FileImporter {
public:
    FileImporter(store::Database& db, const ImportSettings& settings, LogFormat format,
                 ImportProgress& progress, std::unordered_set<std::string>& candidates,
                 store::WalCheckpointer& checkpointer,
                 const store::CountryDatabase* countryDatabase)
        : m_countryDatabase(countryDatabase),
          m_db(db),
          m_checkpointer(checkpointer),
          m_settings(settings),
          m_format(format),
          m_progress(progress),
          m_candidates(candidates),
          m_lookup(db) {}

    // Fatal errors (the file cannot be opened, the database fails) come back as a Status
    // or an exception; everything about single lines is counted in the result.
    Status Import(const LogInput& input, FileResult& fr);
    bool somethingImported() const { return m_somethingImported; }

private:
    void Commit(bool begin);
    void DropLine(FileResult& fr, const std::string& reason);
    void Damaged(FileResult& fr, const Status& damage);
    bool DeferIndexes(int64_t lineCount);
    void RestoreIndexes(FileResult& fr);
    void StoreLines(ParseThread& lines, FileResult& fr, Clock::time_point started);
    void ReclassifyLines(ParseThread& lines, FileResult& fr);
    void ReportLines(const FileResult& fr);
    void ClassifyBatch(std::span<const ParsedLine> batch);
    const HostClass& Classify(std::string_view host, std::string_view addressDomain);

    const store::CountryDatabase* m_countryDatabase;
    store::Database& m_db;
    store::WalCheckpointer& m_checkpointer;
    const ImportSettings& m_settings;
    LogFormat m_format;
    ImportProgress& m_progress;
    std::unordered_set<std::string>& m_candidates;
    // The addresses of the file at hand, handed on when the file is kept.
    std::unordered_set<std::string> m_fileCandidates;
    TableLookup m_lookup;
    // Visitors repeat from line to line: each is classified once (until the memo is cleared).
    std::unordered_map<std::string, HostClass, StringHash, std::equal_to<>> m_hosts;
    std::optional<HitWriter> m_writer;
    // Per line of the batch at hand: the visitor's fields (null for lines that are no hit).
    std::vector<const HostClass*> m_batchHosts;
    DuplicateFilter m_duplicates;
    bool m_somethingImported = false;
    // The indexes put off until the end of the file, the key's index first.
    std::vector<store::IndexDefinition> m_deferred;
};

void FileImporter::Commit(bool begin) {
    ExecOrThrow(m_db, "COMMIT");
    m_checkpointer.Committed();
    if (begin) ExecOrThrow(m_db, "BEGIN");
}

void FileImporter::DropLine(FileResult& fr, const std::string& reason) {
    ++fr.linesDropped;
    ++fr.dropCounts[reason.substr(0, reason.find(':'))];
    if (fr.dropReasons.size() < kMaxDropReasons)
        fr.dropReasons.push_back("line " + std::to_string(fr.linesRead) + ": " + reason);
}

// Nothing of a file whose data failed its check is kept: no hits (the caller removes what
// was stored), no addresses to look up, no visitor remembered from it.
void FileImporter::Damaged(FileResult& fr, const Status& damage) {
    fr.damaged = true;
    fr.error = damage.message() + "; the file was not imported";
    m_fileCandidates.clear();
    m_hosts.clear();
}

// Maintaining twelve indexes row by row costs several times more than building them once
// at the end; that pays only when the file brings more rows than the table holds. The
// duplicate test then moves to the end as well: every line is stored, and when the key's
// index is built, the later copies of a key are deleted (RestoreIndexes).
bool FileImporter::DeferIndexes(int64_t lineCount) {
    if (!m_settings.allowDeferredIndexes || lineCount < 20000) return false;
    // Two sub-queries: each of MIN and MAX alone is one step down the table's tree, the two
    // in one expression are a scan of the whole table.
    auto span = m_db.QueryInt(
        "SELECT COALESCE((SELECT MAX(RECORD_NO) FROM LOG) - (SELECT MIN(RECORD_NO) FROM LOG) + 1, "
        "0)");
    if (!span.ok() || *span * 2 > lineCount) return false;
    Result<std::vector<store::IndexDefinition>> dropped = store::DropLogIndexes(m_db, LogSchema());
    if (!dropped) throw Error(dropped.status());
    m_deferred = std::move(*dropped);
    // Into an empty table, the keys stored are remembered: without two equal ones there is
    // no copy to look for when the key's index is built.
    if (!m_deferred.empty() && *span == 0) m_duplicates.StartHashing(lineCount);
    return !m_deferred.empty();
}

void FileImporter::RestoreIndexes(FileResult& fr) {
    if (m_deferred.empty()) return;
    m_progress.StatusLine("Building Indexes...");
    const bool mayRepeat = m_duplicates.KeysMayRepeat();
    const int count = static_cast<int>(m_deferred.size());
    // One commit per index: each one's pages are copied into the file while the next is
    // built. An index that a kill leaves out comes back at the next import.
    while (!m_deferred.empty()) {
        m_progress.IndexProgress(count - static_cast<int>(m_deferred.size()), count);
        ExecOrThrow(m_db, "BEGIN");
        Result<int64_t> removed =
            store::BuildLogIndex(m_db, LogSchema(), m_deferred.front(), mayRepeat);
        if (!removed) {
            (void)m_db.Exec("ROLLBACK");  // never the key's index with copies left
            throw Error(removed.status());
        }
        Commit(false);
        fr.hitsStored -= *removed;
        fr.duplicates += *removed;
        m_deferred.erase(m_deferred.begin());
    }
    m_progress.IndexProgress(count, count);
}

const HostClass& FileImporter::Classify(std::string_view host, std::string_view addressDomain) {
    if (auto it = m_hosts.find(host); it != m_hosts.end()) return it->second;
    HostClass c = ClassifyHost(host, m_lookup, m_settings.dontDoUnresolved, true, addressDomain);
    if (c.candidate) m_fileCandidates.insert(c.userName);
    return m_hosts.emplace(std::string(host), std::move(c)).first->second;
}

// The visitor's fields of every hit of the batch.
void FileImporter::ClassifyBatch(std::span<const ParsedLine> batch) {
    // The batch keeps pointers into the memo: it is cleared between batches only.
    if (m_hosts.size() > 200000) m_hosts.clear();
    m_batchHosts.assign(batch.size(), nullptr);
    for (size_t i = 0; i < batch.size(); ++i) {
        const ParsedLine& line = batch[i];
        if (line.kind != LineKind::Hit || line.otherHost) continue;
        m_batchHosts[i] =
            line.classified ? &line.host : &Classify(line.hit.host, line.addressDomain);
    }
}

void FileImporter::ReportLines(const FileResult& fr) {
    const int64_t total = std::max(fr.lineCount, fr.linesRead);
    m_progress.LineProgress(fr.linesRead, total,
                            total ? static_cast<int>(fr.linesRead * 100 / total) : 100);
}

void FileImporter::ReclassifyLines(ParseThread& lines, FileResult& fr) {
    // The key's index finds the hit; a hit that has its class already is not written again.
    store::Statement update = m_db.MustPrepare(
        "UPDATE LOG SET IS_ROBOT = ?5, BROWSER = ?6 WHERE USER_NAME = ?1 AND FILE_NAME = ?2 AND "
        "LOG_DATE = ?3 AND LOG_TIME = ?4 AND (IS_ROBOT IS NOT ?5 OR BROWSER IS NOT ?6)");
    auto lastCommit = Clock::now();
    for (;;) {
        if (m_progress.Cancelled()) {
            fr.cancelled = true;
            return;
        }
        const std::span<const ParsedLine> batch = lines.NextBatch();
        if (batch.empty()) return;
        ClassifyBatch(batch);
        for (size_t i = 0; i < batch.size(); ++i) {
            const ParsedLine& line = batch[i];
            ++fr.linesRead;
            if (line.kind == LineKind::NotAHit || line.otherHost) {
                ++fr.linesSkipped;
            } else if (line.kind == LineKind::Dropped) {
                DropLine(fr, line.reason);
            } else {
                update.Reset();
                update.Bind(1, m_batchHosts[i]->userName)
                    .Bind(2, line.hit.fileName)
                    .Bind(3, line.date)
                    .Bind(4, line.time)
                    .Bind(5, line.hit.isRobot ? 1 : 0)
                    .Bind(6, line.hit.browser)
                    .Run();
                fr.hitsReclassified += m_db.Changes();
            }
            if (fr.linesRead % kProgressEvery == 0) {
                ReportLines(fr);
                if (SecondsSince(lastCommit) >= m_settings.batchSeconds) {
                    update.Reset();
                    Commit(true);
                    lastCommit = Clock::now();
                }
            }
        }
    }
}

void FileImporter::StoreLines(ParseThread& lines, FileResult& fr, Clock::time_point started) {
    int64_t sinceCommit = 0;
    auto lastCommit = Clock::now();
    auto lastSpeed = Clock::now();
    const bool test = m_writer->testsDuplicates();
    for (;;) {
        if (m_progress.Cancelled()) {
            fr.cancelled = true;
            return;
        }
        const std::span<const ParsedLine> batch = lines.NextBatch();
        if (batch.empty()) return;
        ClassifyBatch(batch);
        if (test) m_duplicates.FindStored(batch, m_batchHosts, *m_writer);
        for (size_t i = 0; i < batch.size(); ++i) {
            if (i > 0 && m_progress.Cancelled()) {
                fr.cancelled = true;
                return;
            }
            const ParsedLine& line = batch[i];
            ++fr.linesRead;
            if (line.kind == LineKind::NotAHit || line.otherHost) {
                ++fr.linesSkipped;
            } else if (line.kind == LineKind::Dropped) {
                DropLine(fr, line.reason);
            } else {
                const HostClass& host = *m_batchHosts[i];
                Result<Written> written = Written::kDuplicate;
                if (!test)
                    written = m_writer->Write(host, line);
                else if (!m_duplicates.Stored(i)) {
                    Status inserted = m_writer->Insert(host, line);
                    written = inserted.ok() ? Result<Written>(Written::kStored)
                                            : Result<Written>(std::move(inserted));
                }
                if (!written) {
                    // LOG has no constraint a hit can break: a failed insert is the storage
                    // failing, and every line after it would fail too. The file stops; what
                    // was committed is whole hits, and a re-import completes the rest.
                    throw Error(Status(written.status().code(),
                                       "line " + std::to_string(fr.linesRead) +
                                           " not stored: " + written.status().message()));
                } else if (*written == Written::kStored) {
                    ++fr.hitsStored;
                    ++sinceCommit;
                    m_duplicates.NoteStored(host, line);
                } else {
                    ++fr.duplicates;
                }
            }
            if (fr.linesRead % kProgressEvery == 0) {
                const int64_t total = std::max(fr.lineCount, fr.linesRead);
                m_progress.LineProgress(fr.linesRead, total,
                                        static_cast<int>(fr.linesRead * 100 / total));
                const double elapsed = SecondsSince(started);
                if (SecondsSince(lastSpeed) >= 2.0 && elapsed > 0) {
                    lastSpeed = Clock::now();
                    m_progress.StatusLine(
                        "Importing: " + FormatFloat("###,###,##0", fr.linesRead / elapsed) +
                        " records / sec");
                }
                if (sinceCommit > 0 && fr.lineCount - fr.linesRead > 100 &&
                    (sinceCommit >= m_settings.batchRows ||
                     SecondsSince(lastCommit) >= m_settings.batchSeconds)) {
                    m_progress.StatusLine(
                        "Commit Updates on " +
                        FormatFloat("###,###,###,##0  ", static_cast<double>(sinceCommit)) +
                        " records...");
                    m_writer->Flush();
                    Commit(true);
                    sinceCommit = 0;
                    lastCommit = Clock::now();
                }
            }
        }
    }
}

Status FileImporter::Import(const LogInput& input, FileResult& fr) {
    const auto started = Clock::now();
    fr.path = input.DisplayPath();
    m_progress.ResetCancel();
    m_duplicates.Forget();
    m_fileCandidates.clear();

    // A log that cannot be opened fails here (what is no log file is kInvalidArgument here;
    // from the reading below the same code means damaged data).
    LineReader reader;
    QUILL_RETURN_IF_ERROR(reader.Open(input));
    // The count reads the whole log: compressed data that fails its integrity check (the
    // checksum of a gzip member or a zstd frame comes at its end) is found before anything
    // of it is stored.
    auto count = LineReader::CountLines(input);
    if (!count.ok() && count.status().code() == StatusCode::kInvalidArgument) {
        Damaged(fr, count.status());
        fr.seconds = SecondsSince(started);
        return Status::Ok();
    }
    fr.lineCount = count.ok() ? *count : 0;
    m_progress.FileStarted(input.Name(), fr.lineCount);

    std::unique_ptr<LineParser> parser = MakeLineParser(
        m_format, {.modernPlatforms = m_settings.modernPlatforms, .classifyAgents = true});
    if (m_format == LogFormat::W3C) {
        // Lines ahead of the first #Fields line take its layout.
        std::string_view line;
        while (reader.Next(line)) {
            if (W3CLineParser::IsFieldsLine(line)) {
                static_cast<W3CLineParser&>(*parser).ParseFieldsLine(line);
                break;
            }
        }
        QUILL_RETURN_IF_ERROR(reader.Rewind());
    }

    // The site's writer lock is held: every row above this one is the file's own.
    Result<int64_t> lastBefore = m_db.QueryInt("SELECT COALESCE(MAX(RECORD_NO), 0) FROM LOG");
    if (!lastBefore) throw Error(lastBefore.status());
    const bool deferred = !m_settings.reclassifyOnly && DeferIndexes(fr.lineCount);
    // Rows are appended and the indexes built by sorting: a small page cache does (it keeps
    // memory low and the copying cheap). Live index updates want their pages at hand: a
    // night's log touches some 40% of the index pages of a large site. (Measured on 5,000,000
    // hits: a cache of half the file saved 13% of the first night and nothing of the next,
    // for three times the memory.)
    ExecOrThrow(m_db, std::string("PRAGMA ") + LogSchema() +
                          ".cache_size = " + (deferred ? "-2048" : "-131072"));
    ExecOrThrow(m_db, "BEGIN");
    try {
        if (!m_settings.reclassifyOnly) m_writer.emplace(m_db, !deferred);
        ParseThread lines(
            reader, *parser,
            {m_settings.filterOnHostname, m_settings.httpAddress, m_settings.timeAdjustment,
             m_settings.dontDoUnresolved, &m_lookup.countries(), m_countryDatabase});
        if (m_writer) {
            StoreLines(lines, fr, started);
            m_writer->Flush();
        } else {
            ReclassifyLines(lines, fr);
        }
        lines.Stop();
        if (Status read = lines.readError(); read.code() == StatusCode::kInvalidArgument) {
            // The file changed after it was counted, or the damage shows only now: the rows
            // stored from it go again, those of earlier batches' commits too.
            ExecOrThrow(m_db, "DELETE FROM LOG WHERE RECORD_NO > " + std::to_string(*lastBefore));
            Damaged(fr, read);
        } else if (!read.ok()) {
            fr.error = read.message();
        }
        m_writer.reset();
        m_progress.StatusLine(std::string(store::FindLogFormat(m_format)->commitText));
        Commit(false);
        RestoreIndexes(fr);
        if (fr.damaged) fr.hitsStored = fr.duplicates = 0;
    } catch (...) {
        m_writer.reset();
        if (!sqlite3_get_autocommit(m_db.handle())) {
            // Keep what was stored: the failure was not the commit itself.
            if (!m_db.Exec("COMMIT").ok()) (void)m_db.Exec("ROLLBACK");
        }
        try {
            RestoreIndexes(fr);
        } catch (...) {
            // The first failure is the one to report. Indexes still missing are restored
            // before the site is next read.
        }
        throw;
    }
    if (fr.hitsStored > 0) m_somethingImported = true;
    m_candidates.insert(m_fileCandidates.begin(), m_fileCandidates.end());
    m_fileCandidates.clear();
    reader.Close();
    ReportLines(fr);
    fr.readThrough = fr.error.empty();
    fr.seconds = SecondsSince(started);
    return Status::Ok();
}

ImportFailure FailureOf(const Status& s, const fs::path& path) {
    if (s.code() == StatusCode::kNotFound) return ImportFailure::kMissingFile;
    if (s.code() == StatusCode::kInvalidArgument) return ImportFailure::kNotALogFile;
    if (IsLogArchive(path)) return ImportFailure::kBrokenArchive;
    return ImportFailure::kUnreadableFile;
}

}  // namespace

ImportSettings ImportSettings::From(const store::WorkspaceSnapshot& snapshot) {
    ImportSettings s;
    s.siteName = snapshot.site.name;
    s.logFormat = snapshot.site.logFormat;
    s.filterOnHostname = snapshot.site.filterOnHostname;
    s.httpAddress = snapshot.site.httpAddress;
    s.timeAdjustment = snapshot.site.timeAdjustment;
    s.autoResolveIP = snapshot.site.autoResolveIP;
    s.dontDoUnresolved = snapshot.site.dontDoUnresolved;
    s.modernPlatforms = snapshot.settings.modernPlatforms;
    s.countryByAddress = snapshot.settings.countryByAddress;
    s.countryDatabase = store::CountryDatabasePath(snapshot.settings, snapshot.root);
    s.importIniPath = snapshot.root / "import.ini";
    return s;
}

Status EnsureLogIndexes(store::Database& db, Progress* progress) {
    Result<int64_t> removed = store::RestoreLogIndexes(db, LogSchema(), progress);
    return removed ? Status::Ok() : removed.status();
}

namespace {

// ImportLogFile without its edge: failures of the database itself throw.
void ImportInto(ImportResult& result, store::Database& db, const ImportSettings& settings,
                const fs::path& path, ImportProgress& progress) {
    // The logs the file holds (one, or the members of an archive); a path that is missing
    // or is no regular file is reported here, before anything is asked or read.
    Result<std::vector<LogInput>> inputs = ListLogInputs(path);
    if (!inputs) {
        result.status = inputs.status();
        result.failure = FailureOf(result.status, path);
        return;
    }
    if (inputs->empty()) {  // an archive of folders only
        result.status = Status::Invalid(path.string() + " holds no log file");
        result.failure = ImportFailure::kNotALogFile;
        return;
    }
    const FileStamp stamp = StampOf(path);

    LogFormat format;
    if (store::IsParsedFormat(settings.logFormat)) {
        format = settings.logFormat;
    } else {
        std::optional<LogFormat> chosen =
            settings.promptFormat ? settings.promptFormat() : std::nullopt;
        if (!chosen) {
            result.status = Status::Cancelled("no log format chosen");
            result.failure = ImportFailure::kPromptCancelled;
            return;
        }
        format = *chosen;
    }

    // One writer per site: another import, a purge, a resolution pass or a query that
    // changes the site's hits finishes first.
    Result<store::SiteWriteLock> lock =
        store::SiteWriteLock::AcquireFor(db, store::SiteWriter::Import, &progress);
    if (!lock) {
        result.status = lock.status();
        result.failure = ImportFailure::kSiteUnavailable;
        return;
    }
    // Index builds sort with helper threads (attaching the table already set WAL and
    // synchronous NORMAL).
    store::UseSortHelpers(db);
    // Indexes left out by an import that was killed before it could build them.
    if (Status s = EnsureLogIndexes(db, &progress); !s.ok()) {
        result.status = s;
        result.failure = ImportFailure::kStorageFailure;
        return;
    }

    // Countries by address: a file that cannot be read is said once, and the import goes
    // on with the host-name rule.
    std::unique_ptr<store::CountryDatabase> countryDatabase;
    if (settings.countryByAddress) {
        auto opened = store::CountryDatabase::Open(settings.countryDatabase);
        if (opened.ok()) {
            countryDatabase = std::move(*opened);
        } else {
            result.warnings.push_back(store::CountryDatabaseUnavailableMessage(opened.status()));
            progress.Log(result.warnings.back());
        }
    }

    std::unordered_set<std::string> candidates;
    store::WalCheckpointer checkpointer(db, LogSchema());
    FileImporter importer(db, settings, format, progress, candidates, checkpointer,
                          countryDatabase.get());
    for (const LogInput& input : *inputs) {
        FileResult fr;
        Status s = importer.Import(input, fr);
        if (!s.ok()) {
            // The file could not be opened: the rest of the call is not imported.
            result.status = s;
            result.failure =
                input.member.empty() ? FailureOf(s, path) : ImportFailure::kBrokenArchive;
            break;
        }
        if (!settings.importIniPath.empty() && !settings.reclassifyOnly && !fr.damaged) {
            RecordParsedFile(
                settings.importIniPath, settings.siteName, input.DisplayPath(), stamp,
                store::FindLogFormat(format)->recordsLinesRead ? fr.linesRead : fr.lineCount);
        }
        // The last file decides: it was read through, or the reading ended on an error (or
        // found the file damaged).
        result.failure = fr.readThrough ? ImportFailure::kNone
                         : fr.damaged   ? ImportFailure::kDamagedFile
                                        : ImportFailure::kParserFailure;
        result.status = fr.readThrough ? Status::Ok()
                                       : Status(fr.damaged ? StatusCode::kInvalidArgument
                                                           : StatusCode::kIoError,
                                                fr.path.string() + ": " + fr.error);
        progress.FileFinished(fr);
        result.files.push_back(std::move(fr));
    }
    result.somethingImported = importer.somethingImported();
    result.candidates.assign(candidates.begin(), candidates.end());
    std::sort(result.candidates.begin(), result.candidates.end());
    result.runResolution = result.somethingImported && settings.autoResolveIP;
}

}  // namespace

ImportResult ImportLogFile(store::Database& db, const ImportSettings& settings,
                           const fs::path& path, ImportProgress& progress) {
    ImportResult result;
    Status failed = CatchToStatus([&] { ImportInto(result, db, settings, path, progress); });
    if (!failed.ok()) {
        result.failure = ImportFailure::kStorageFailure;
        result.status = std::move(failed);
    }
    return result;
}

}  // namespace quill::import
