#include "import/import_driver.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/ini_file.h"
#include "base/number_format.h"
#include "base/strings.h"
#include "import/classify.h"
#include "import/line_reader.h"
#include "import/zip_archive.h"
#include "store/schema.h"
#include "store/sqlite_db.h"
#include "store/workspace.h"

namespace quill::import {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kMaxDropReasons = 5;
constexpr int64_t kProgressEvery = 512;
constexpr const char* kDuplicateIndex = "ByDomainDateTimeFileName";

double SecondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

const char* LogSchema() {
    return store::Info(store::Table::Log).schema;
}

// Size, date "mm/dd/yyyy" and time "hh:mm:ss" of the file handed to the import.
struct FileStamp {
    int64_t size = 0;
    std::string date, time;
};

FileStamp StampOf(const fs::path& path) {
    FileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.size = st.st_size;
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%m/%d/%Y", &tm);
    s.date = buf;
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    s.time = buf;
    return s;
}

void ThrowIfError(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw Error(Status::Database(std::string(what) + ": " + sqlite3_errmsg(db)));
}

void ExecOrThrow(store::Database& db, const std::string& sql) {
    Status s = db.Exec(sql);
    if (!s.ok()) throw Error(s);
}

// The DNS cache and the country names, each address asked once per import.
class TableLookup : public HostLookup {
public:
    explicit TableLookup(store::Database& db) : m_db(db) {
        if (auto st = db.Prepare("SELECT HOST_NAME FROM DNS WHERE IP_ADDRESS = ?1"); st.ok())
            m_dns = std::move(st.value());
        if (auto st = db.Prepare("SELECT COUNTRY_CODE, COUNTRY_NAME FROM countries"); st.ok()) {
            while (st->Step()) m_countries.emplace(ToLower(st->Text(0)), st->Text(1));
        }
    }
    std::optional<std::string> CachedHostName(const std::string& address) override {
        if (auto it = m_cache.find(address); it != m_cache.end()) return it->second;
        std::optional<std::string> name;
        if (m_dns) {
            m_dns.Reset();
            m_dns.Bind(1, address);
            if (m_dns.Step()) name = m_dns.Text(0);
            m_dns.Reset();
        }
        // The memo only saves repeated look-ups; it is dropped before it grows large.
        if (m_cache.size() > 200000) m_cache.clear();
        m_cache.emplace(address, name);
        return name;
    }
    std::string CountryName(const std::string& suffix) override {
        auto it = m_countries.find(ToLower(suffix));
        return it == m_countries.end() ? std::string() : it->second;
    }

private:
    store::Database& m_db;
    store::Statement m_dns;
    std::unordered_map<std::string, std::optional<std::string>> m_cache;
    std::unordered_map<std::string, std::string> m_countries;
};

// Inserts a hit unless its key (USER_NAME, FILE_NAME, LOG_DATE, LOG_TIME) is stored already:
// one statement, one look-up in the duplicate index.
class HitWriter {
public:
    explicit HitWriter(store::Database& db) : m_db(db.handle()) {
        const char* sql =
            "INSERT INTO LOG (USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE, "
            "LOG_DATE, LOG_TIME, RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, PLATFORM) "
            "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12 WHERE NOT EXISTS ("
            "SELECT 1 FROM LOG INDEXED BY ByDomainDateTimeFileName WHERE USER_NAME = ?1 AND "
            "FILE_NAME = ?4 AND LOG_DATE = ?6 AND LOG_TIME = ?7)";
        ThrowIfError(m_db,
                     sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr),
                     "prepare insert");
    }
    ~HitWriter() { sqlite3_finalize(m_stmt); }
    HitWriter(const HitWriter&) = delete;
    HitWriter& operator=(const HitWriter&) = delete;

    // 1 stored, 0 duplicate; an error leaves `error` set and returns -1.
    int Write(const HostClass& host, const RawHit& hit, const std::string& date,
              const std::string& time, std::string& error) {
        Text(1, host.userName);
        Text(2, host.domainCountry);
        Text(3, host.countryName);
        Text(4, hit.fileName);
        Text(5, hit.fileType);
        Text(6, date);
        Text(7, time);
        Text(8, hit.resultCode);
        sqlite3_bind_int64(m_stmt, 9, hit.bytes);
        sqlite3_bind_int(m_stmt, 10, host.isIpAddress ? 1 : 0);
        Text(11, hit.referrer);
        Text(12, hit.platform);
        int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(m_db);
            return -1;
        }
        return sqlite3_changes(m_db) > 0 ? 1 : 0;
    }

private:
    void Text(int i, const std::string& s) {
        sqlite3_bind_text(m_stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

struct IndexDef {
    std::string name;
    std::string sql;  // as created, without schema
};

// The indexes of LOG as the table creator makes them, read once from a fresh table.
const std::vector<IndexDef>& CanonicalLogIndexes() {
    static std::vector<IndexDef> defs;
    static std::once_flag once;
    std::call_once(once, [] {
        std::error_code ec;
        fs::path dir =
            fs::temp_directory_path(ec) / ("quill-logschema-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(Clock::now().time_since_epoch().count()));
        fs::create_directories(dir, ec);
        if (store::CreateLogTable(dir).ok()) {
            if (auto db =
                    store::Database::Open(dir / store::Info(store::Table::Log).fileName, true);
                db.ok()) {
                if (auto st =
                        db->Prepare("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                    "AND tbl_name = 'LOG' AND sql IS NOT NULL ORDER BY rowid");
                    st.ok()) {
                    while (st->Step()) defs.push_back({st->Text(0), st->Text(1)});
                }
            }
        }
        fs::remove_all(dir, ec);
    });
    return defs;
}

// "CREATE INDEX ByDate ON LOG (…)" -> "CREATE INDEX IF NOT EXISTS log_db.\"ByDate\" ON LOG (…)"
std::string QualifiedCreate(const IndexDef& def) {
    auto on = def.sql.find(" ON ");
    if (on == std::string::npos) on = def.sql.find(" on ");
    if (on == std::string::npos) return {};
    std::string head = def.sql.substr(0, on);
    std::string kind = IStartsWith(head, "CREATE UNIQUE") ? "CREATE UNIQUE INDEX" : "CREATE INDEX";
    std::string name = def.name;
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    return kind + " IF NOT EXISTS " + LogSchema() + "." + quoted + def.sql.substr(on);
}

std::set<std::string> ExistingLogIndexes(store::Database& db) {
    std::set<std::string> names;
    auto st = db.Prepare(std::string("SELECT name FROM ") + LogSchema() +
                         ".sqlite_master WHERE type = 'index' AND tbl_name = 'LOG'");
    if (st.ok())
        while (st->Step()) names.insert(st->Text(0));
    return names;
}

class FileImporter {
public:
    FileImporter(store::Database& db, const ImportSettings& settings, LogFormat format,
                 ImportProgress& progress, std::unordered_set<std::string>& candidates)
        : m_db(db),
          m_settings(settings),
          m_format(format),
          m_progress(progress),
          m_candidates(candidates),
          m_lookup(db),
          m_writer(db) {}

    // Fatal errors (the file cannot be opened, the database fails) come back as a Status
    // or an exception; everything about single lines is counted in the result.
    Status Import(const fs::path& file, FileResult& fr);
    bool somethingImported() const { return m_somethingImported; }

private:
    void Commit(bool begin);
    void DropLine(FileResult& fr, const std::string& reason);
    bool DeferIndexes(int64_t lineCount);
    void RestoreIndexes();

    store::Database& m_db;
    const ImportSettings& m_settings;
    LogFormat m_format;
    ImportProgress& m_progress;
    std::unordered_set<std::string>& m_candidates;
    TableLookup m_lookup;
    HitWriter m_writer;
    bool m_somethingImported = false;
    std::vector<IndexDef> m_deferred;
};

void FileImporter::Commit(bool begin) {
    ExecOrThrow(m_db, "COMMIT");
    if (begin) ExecOrThrow(m_db, "BEGIN");
}

void FileImporter::DropLine(FileResult& fr, const std::string& reason) {
    ++fr.linesDropped;
    if (fr.dropReasons.size() < kMaxDropReasons)
        fr.dropReasons.push_back("line " + std::to_string(fr.linesRead) + ": " + reason);
}

// Maintaining eleven indexes row by row costs several times more than building them once
// at the end; that pays only when the file brings more rows than the table holds. The
// duplicate index stays, since every line is tested against it.
bool FileImporter::DeferIndexes(int64_t lineCount) {
    if (!m_settings.allowDeferredIndexes || lineCount < 20000) return false;
    auto span = m_db.QueryInt("SELECT COALESCE(MAX(RECORD_NO) - MIN(RECORD_NO) + 1, 0) FROM LOG");
    if (!span.ok() || *span * 2 > lineCount) return false;
    const std::set<std::string> existing = ExistingLogIndexes(m_db);
    for (const IndexDef& def : CanonicalLogIndexes()) {
        if (def.name == kDuplicateIndex || !existing.count(def.name)) continue;
        ExecOrThrow(m_db, std::string("DROP INDEX ") + LogSchema() + ".\"" + def.name + "\"");
        m_deferred.push_back(def);
    }
    return !m_deferred.empty();
}

void FileImporter::RestoreIndexes() {
    if (m_deferred.empty()) return;
    m_progress.StatusLine("Building Indexes...");
    ExecOrThrow(m_db, "BEGIN");
    for (const IndexDef& def : m_deferred) ExecOrThrow(m_db, QualifiedCreate(def));
    ExecOrThrow(m_db, "COMMIT");
    m_deferred.clear();
}

Status FileImporter::Import(const fs::path& file, FileResult& fr) {
    const auto started = Clock::now();
    fr.path = file;
    m_progress.ResetCancel();

    auto count = LineReader::CountLines(file);
    if (!count.ok()) return count.status();
    fr.lineCount = *count;
    LineReader reader;
    QUILL_RETURN_IF_ERROR(reader.Open(file));
    m_progress.FileStarted(file.filename().string(), fr.lineCount);

    std::unique_ptr<LineParser> parser = MakeLineParser(m_format);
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

    DeferIndexes(fr.lineCount);
    ExecOrThrow(m_db, "BEGIN");
    int64_t sinceCommit = 0;
    auto lastCommit = Clock::now();
    auto lastSpeed = Clock::now();
    RawHit hit;
    std::string reason, error, date, time;
    std::string_view line;
    try {
        for (;;) {
            if (m_progress.Cancelled()) {
                fr.cancelled = true;
                break;
            }
            if (!reader.Next(line)) break;
            ++fr.linesRead;
            reason.clear();
            LineKind kind =
                reader.overlong() ? LineKind::Dropped : parser->Parse(line, hit, reason);
            if (reader.overlong())
                reason = "line longer than " + std::to_string(LineReader::kMaxLine) + " bytes";
            if (kind == LineKind::NotAHit) {
                ++fr.linesSkipped;
            } else if (kind == LineKind::Dropped) {
                DropLine(fr, reason);
            } else if (parser->HasServerHost() &&
                       !HostFilterKeeps(m_settings.filterOnHostname, hit.serverHost,
                                        m_settings.httpAddress)) {
                ++fr.linesSkipped;
            } else {
                HostClass host = ClassifyHost(hit.host, m_lookup, m_settings.dontDoUnresolved);
                if (host.candidate) m_candidates.insert(host.userName);
                DateTime moment = AdjustTime({hit.date, hit.time}, m_settings.timeAdjustment);
                date = moment.date.ToString();
                time = moment.time.ToString();
                int written = m_writer.Write(host, hit, date, time, error);
                if (written < 0) {
                    if (sqlite3_get_autocommit(m_db.handle()))  // the engine rolled back: stop
                        throw Error(Status::Database("insert failed: " + error));
                    DropLine(fr, "not stored: " + error);
                } else if (written == 1) {
                    ++fr.hitsStored;
                    ++sinceCommit;
                    m_somethingImported = true;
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
                    Commit(true);
                    sinceCommit = 0;
                    lastCommit = Clock::now();
                }
            }
        }
        if (!reader.error().ok()) fr.error = reader.error().message();
        m_progress.StatusLine(m_format == LogFormat::Common ? "Commit Transactions..."
                                                            : "Commit Updates...");
        Commit(false);
        RestoreIndexes();
    } catch (...) {
        if (!sqlite3_get_autocommit(m_db.handle())) {
            // Keep what was stored: the failure was not the commit itself.
            if (!m_db.Exec("COMMIT").ok()) (void)m_db.Exec("ROLLBACK");
        }
        try {
            RestoreIndexes();
        } catch (...) {
        }
        throw;
    }
    reader.Close();
    const int64_t total = std::max(fr.lineCount, fr.linesRead);
    m_progress.LineProgress(fr.linesRead, total,
                            total ? static_cast<int>(fr.linesRead * 100 / total) : 100);
    fr.readThrough = fr.error.empty();
    fr.seconds = SecondsSince(started);
    return Status::Ok();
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
    s.importIniPath = snapshot.root / "import.ini";
    return s;
}

std::optional<LogFormat> FormatFromName(std::string_view name) {
    const std::string n = ToLower(name);
    if (n == "common") return LogFormat::Common;
    if (n == "w3c") return LogFormat::W3C;
    if (n == "windows") return LogFormat::Windows;
    if (n == "iis") return LogFormat::IIS;
    return std::nullopt;
}

const char* FormatName(LogFormat format) {
    switch (format) {
        case LogFormat::Common:
            return "common";
        case LogFormat::W3C:
            return "w3c";
        case LogFormat::Windows:
            return "windows";
        case LogFormat::IIS:
            return "iis";
    }
    return "";
}

Status EnsureLogIndexes(store::Database& db, Progress* progress) {
    const std::set<std::string> existing = ExistingLogIndexes(db);
    bool captioned = false;
    for (const IndexDef& def : CanonicalLogIndexes()) {
        if (existing.count(def.name)) continue;
        if (progress && !captioned) {
            progress->SetCaption("Building Indexes...");
            captioned = true;
        }
        QUILL_RETURN_IF_ERROR(db.Exec(QualifiedCreate(def)));
    }
    return Status::Ok();
}

ImportResult ImportLogFile(store::Database& db, const ImportSettings& settings,
                           const fs::path& path, ImportProgress& progress) {
    ImportResult result;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        result.status = Status::NotFound("no such file: " + path.string());
        return result;
    }
    const FileStamp stamp = StampOf(path);

    LogFormat format;
    if (settings.logFormat >= 1 && settings.logFormat <= 4) {
        format = static_cast<LogFormat>(settings.logFormat);
    } else {
        std::optional<LogFormat> chosen =
            settings.promptFormat ? settings.promptFormat() : std::nullopt;
        if (!chosen) {
            result.status = Status::Cancelled("no log format chosen");
            return result;
        }
        format = *chosen;
    }

    std::vector<fs::path> files;
    if (ToLower(path.extension().string()) == ".zip") {
        Status s = UnzipLogArchive(path, path.parent_path(), files);
        if (!s.ok()) {
            result.status = s;
            return result;
        }
    } else {
        files.push_back(path);
    }

    // Indexes left out by an import that was killed before it could build them.
    if (Status s = EnsureLogIndexes(db, &progress); !s.ok()) {
        result.status = s;
        return result;
    }
    db.Exec(std::string("PRAGMA ") + LogSchema() + ".synchronous = NORMAL");
    db.Exec(std::string("PRAGMA ") + LogSchema() + ".cache_size = -131072");
    db.Exec("PRAGMA threads = 2");

    std::unordered_set<std::string> candidates;
    FileImporter importer(db, settings, format, progress, candidates);
    IniFile importIni(settings.importIniPath);
    for (const fs::path& file : files) {
        FileResult fr;
        Status s = importer.Import(file, fr);
        if (!s.ok()) {
            // The file could not be opened: the rest of the call is not imported.
            result.status = s;
            result.ok = false;
            break;
        }
        if (!settings.importIniPath.empty()) {
            importIni.Reload();
            const std::string& section = settings.siteName;
            importIni.WriteString(section, "filename", fs::absolute(file, ec).string());
            importIni.WriteString(section, "filedate", stamp.date);
            importIni.WriteString(section, "filetime", stamp.time);
            importIni.WriteInteger(section, "filesize", stamp.size);
            const bool linesRead = format == LogFormat::Common || format == LogFormat::W3C;
            importIni.WriteInteger(section, "importcount", linesRead ? fr.linesRead : fr.lineCount);
        }
        result.ok = fr.readThrough;
        if (!fr.readThrough) result.status = Status::Io(fr.error);
        progress.FileFinished(fr);
        result.files.push_back(std::move(fr));
    }
    if (result.ok) result.status = Status::Ok();
    result.somethingImported = importer.somethingImported();
    result.candidates.assign(candidates.begin(), candidates.end());
    std::sort(result.candidates.begin(), result.candidates.end());
    result.runResolution = result.somethingImported && settings.autoResolveIP;
    return result;
}

}  // namespace quill::import
