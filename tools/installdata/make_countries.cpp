// make_countries: builds the installed country table countries.dat from text sources.
//
//   make_countries --iso iso_3166-1.json --names names.tsv --domains domains.tsv
//                  --flags flag-icons/flags/4x3 --pictures DIR --out DIR
//
// Country rows come from Debian's iso-codes (ccTLD = alpha-2 code in lower case, English
// name), changed where names.tsv says so; domains.tsv adds the generic domains and the
// ccTLDs that have no ISO country. Each row gets its flag, an SVG of the flag-icons package
// or of the --pictures folder (which is looked in first), rendered to a small PNG.
// The table is written into DIR/countries.dat, replacing it.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "store/schema.h"
#include "store/sqlite_db.h"
#include "table_build.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFlagWidth = 32;
constexpr int kFlagHeight = 24;
constexpr size_t kMaxCode = 7;
constexpr size_t kMaxName = 40;

struct Row {
    std::string code;
    std::string name;
    std::string flag;  // picture name: <name>.svg in the pictures or the flags folder
};

struct Options {
    fs::path iso, names, domains, flags, pictures, out;
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "make_countries: %s\n", message.c_str());
    std::exit(1);
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// The data lines of a tab-separated source: blank lines and "#" comments skipped, each line
// checked for its number of fields.
std::vector<std::vector<std::string>> ReadTable(const fs::path& path, size_t fieldCount) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path.string());
    std::vector<std::vector<std::string>> rows;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto fields = SplitTabs(line);
        if (fields.size() != fieldCount) {
            Fail(path.string() + ":" + std::to_string(number) + ": expected " +
                 std::to_string(fieldCount) + " tab-separated fields");
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// Names stay plain ASCII: accents are dropped ("Réunion" -> "Reunion"); a character that
// has no plain form stops the build so that names.tsv gets a name for that country.
std::string PlainName(const QString& name) {
    QString plain;
    for (QChar c : name.normalized(QString::NormalizationForm_KD)) {
        if (c.unicode() < 128) {
            plain += c;
        } else if (c.category() != QChar::Mark_NonSpacing) {
            Fail("the name \"" + name.toStdString() +
                 "\" has a character without a plain form; give its name in names.tsv");
        }
    }
    return plain.toStdString();
}

std::vector<Row> IsoRows(const Options& opt) {
    QFile file(QString::fromStdString(opt.iso.string()));
    if (!file.open(QIODevice::ReadOnly)) Fail("cannot read " + opt.iso.string());
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (doc.isNull()) Fail(opt.iso.string() + ": " + error.errorString().toStdString());
    QJsonArray countries = doc.object().value("3166-1").toArray();
    if (countries.isEmpty()) Fail(opt.iso.string() + " lists no countries");

    struct Override {
        std::string code, name;
        bool used = false;
    };
    std::map<std::string, Override> overrides;
    for (auto& f : ReadTable(opt.names, 3)) overrides[f[0]] = {f[1], f[2]};

    std::vector<Row> rows;
    for (const QJsonValue& value : countries) {
        QJsonObject c = value.toObject();
        std::string alpha2 = c.value("alpha_2").toString().toStdString();
        QString name = c.contains("common_name") ? c.value("common_name").toString()
                                                 : c.value("name").toString();
        Row row{QString::fromStdString(alpha2).toLower().toStdString(), PlainName(name),
                QString::fromStdString(alpha2).toLower().toStdString()};
        if (auto it = overrides.find(alpha2); it != overrides.end()) {
            if (it->second.code != "-") row.code = it->second.code;
            if (it->second.name != "-") row.name = it->second.name;
            it->second.used = true;
        }
        rows.push_back(std::move(row));
    }
    for (const auto& [alpha2, o] : overrides) {
        if (!o.used) Fail(opt.names.string() + ": " + alpha2 + " is not an ISO 3166-1 country");
    }
    return rows;
}

QByteArray RenderFlag(const fs::path& svg) {
    QSvgRenderer renderer(QString::fromStdString(svg.string()));
    if (!renderer.isValid()) Fail("cannot render the flag " + svg.string());
    QImage image(kFlagWidth, kFlagHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, kFlagWidth, kFlagHeight));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) Fail("cannot encode the flag " + svg.string());
    return png;
}

void CheckRows(const std::vector<Row>& rows) {
    std::set<std::string> codes, names;
    for (const Row& r : rows) {
        if (r.code.empty() || r.code.size() > kMaxCode ||
            r.code.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) {
            Fail("bad domain label \"" + r.code + "\"");
        }
        if (r.name.empty() || r.name.size() > kMaxName) {
            Fail("the name of " + r.code + " must have 1 to 40 characters: \"" + r.name + "\"");
        }
        if (!codes.insert(r.code).second) Fail("the domain " + r.code + " is listed twice");
        // Names are what the country prompt lists and what the map matches, so no two rows
        // may share one (compared without letter case, as the map compares them).
        if (!names.insert(QString::fromStdString(r.name).toLower().toStdString()).second) {
            Fail("the name \"" + r.name + "\" is used twice");
        }
    }
}

void WriteTable(const Options& opt, const std::vector<Row>& rows) {
    using namespace quill;
    installdata::BuildTableBeside(
        opt.out, store::Table::Countries, store::CreateCountriesTable,
        [&](store::Database& db) {
            auto insert = db.Prepare(
                "INSERT INTO countries (COUNTRY_CODE, COUNTRY_NAME, COUNTRY_FLAG) "
                "VALUES (?, ?, ?)");
            if (!insert.ok()) Fail(insert.status().message());
            for (const Row& r : rows) {
                fs::path own = opt.pictures / (r.flag + ".svg");
                QByteArray png = RenderFlag(fs::exists(own) ? own : opt.flags / (r.flag + ".svg"));
                insert->Reset();
                insert->Bind(1, r.code).Bind(2, r.name).BindBlob(3, png.constData(), png.size());
                insert->Run();
            }
        },
        Fail);
}

Options ParseOptions(int argc, char** argv) {
    Options opt;
    std::map<std::string, fs::path*> known = {
        {"--iso", &opt.iso},     {"--names", &opt.names},       {"--domains", &opt.domains},
        {"--flags", &opt.flags}, {"--pictures", &opt.pictures}, {"--out", &opt.out}};
    for (int i = 1; i < argc; ++i) {
        auto it = known.find(argv[i]);
        if (it == known.end() || i + 1 >= argc) Fail(std::string("bad argument ") + argv[i]);
        *it->second = argv[++i];
    }
    for (const auto& [name, value] : known) {
        if (value->empty()) Fail("missing " + name);
    }
    if (!fs::is_directory(opt.flags)) {
        Fail("no flag pictures in " + opt.flags.string() +
             " (run scripts/deps.sh to install the npm packages of tools/)");
    }
    return opt;
}

// Qt Svg warns about every SVG feature it skips (radial gradients in a few coats of arms,
// invisible at flag size); the build log keeps only real failures.
void QuietWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "make_countries: %s\n", message.toLocal8Bit().constData());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Rendering needs QtGui but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietWarnings);
    QGuiApplication app(argc, argv);
    Options opt = ParseOptions(argc, argv);

    std::vector<Row> rows = IsoRows(opt);
    for (auto& f : ReadTable(opt.domains, 3)) rows.push_back({f[0], f[1], f[2]});
    CheckRows(rows);
    WriteTable(opt, rows);
    std::printf("make_countries: %zu rows in %s\n", rows.size(), opt.out.string().c_str());
    return 0;
}
