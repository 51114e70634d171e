// A site's LOG in a folder attached to a fresh connection, as a worker's connection has it:
// hits inserted one by one (Insert) or generated (Fill: many equal keys, so reads cross the
// boundaries between equal values, some NULLs, a value that HTML must escape, dates over a
// few weeks).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/date_time.h"
#include "store/schema.h"
#include "store/sqlite_db.h"
#include "support/hit_writer.h"
#include "support/temp_dir.h"

namespace quill::test {

class LogFixture {
public:
    // LOG in a fresh temporary folder, or in `dataDir` (a site's data folder).
    explicit LogFixture(std::filesystem::path dataDir = {})
        : dir(dataDir.empty() ? m_temp.path() : std::move(dataDir)) {
        EXPECT_TRUE(store::CreateLogTable(dir).ok());
        db = std::move(store::Database::Open(":memory:").value());
        EXPECT_TRUE(store::OpenOrUpgradeTable(db, store::Table::Log, dir).ok());
    }

    void Insert(const Hit& hit) { HitWriter(db).Add(hit); }
    // A visitor's hit with only what the report's walks look at.
    void Insert(const std::string& user, const std::string& file,
                const std::optional<std::string>& type, const std::string& date,
                const std::string& time) {
        Insert(Hit{user, "com", "US Commercial", file, type, date, time});
    }

    // `rows` hits; day i of the rows is 2026-03-01 plus (i % days).
    void Fill(int rows, int days = 20) {
        store::Transaction tx(db);
        HitWriter hits(db);
        static const char* kDomains[] = {"com", "de", "fr", "??", "org"};
        static const char* kCodes[] = {"200", "200", "200", "404", "304", "200", "500"};
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7fff;
        };
        for (int i = 0; i < rows; ++i) {
            const int host = static_cast<int>(next() % 37);
            Hit h;
            if (i % 97 == 5)
                h.User(std::nullopt);
            else
                h.User("host" + std::to_string(host) + ".example");
            h.Domain(kDomains[host % 5]);
            h.Country(host % 5 == 3 ? "[Unknown]" : "Country " + std::to_string(host % 5));
            h.File(i % 50 == 7 ? std::string("/<script>&\"x\".html")
                               : "/page" + std::to_string(next() % 23) + ".html");
            h.Type(i % 31 == 3 ? std::nullopt : std::optional<std::string>(".html"));
            h.Date(Date::Make(2026, 3, 1)->AddDays(i % days).ToString());
            char time[16];
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", (i / 3600) % 24, (i / 60) % 60,
                          i % 60);
            h.Time(time);
            h.Code(kCodes[next() % 7]);
            h.Bytes(static_cast<int64_t>(next() % 40) * 1000);
            h.Ip(host % 5 == 3);
            h.Referrer("-").Platform("Windows");
            hits.Add(h);
        }
        EXPECT_TRUE(tx.Commit().ok());
    }

    // Opens another connection to the same LOG, as a worker thread does.
    std::function<Result<store::Database>()> Connector() const {
        return [path = dir]() -> Result<store::Database> {
            auto other = store::Database::Open(":memory:");
            if (!other.ok()) return other.status();
            Status s = store::OpenOrUpgradeTable(*other, store::Table::Log, path);
            if (!s.ok()) return s;
            return std::move(*other);
        };
    }

    int64_t Count(const std::string& where = "1") {
        return db.QueryInt("SELECT COUNT(*) FROM LOG WHERE " + where).value();
    }

private:
    TempDir m_temp;

public:
    std::filesystem::path dir;
    store::Database db;
};

}  // namespace quill::test
