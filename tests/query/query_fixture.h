// A connection with the tables a query sees (LOG, docnames, countries, Queries) in a fresh
// directory, and a few hits.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "store/schema.h"
#include "store/sqlite_db.h"
#include "support/hit_writer.h"
#include "support/temp_dir.h"

namespace quill::query::test {

class QueryTables : public ::testing::Test {
protected:
    void SetUp() override {
        using store::Table;
        // Each table is first created as a file in the temporary directory. Only then is an
        // in-memory connection opened and each table opened or upgraded from that directory
        // through it.
        for (Table t : {Table::Log, Table::DocNames, Table::Countries, Table::Queries}) {
            ASSERT_TRUE(store::CreateTable(t, m_dir.path()).ok());
        }
        auto db = store::Database::Open(":memory:");
        ASSERT_TRUE(db.ok()) << db.status().message();
        m_db = std::move(db).value();
        // OpenOrUpgradeTable works on the files made above. Any error status stops SetUp and shows
        // its message.
        for (Table t : {Table::Log, Table::DocNames, Table::Countries, Table::Queries}) {
            Status s = store::OpenOrUpgradeTable(m_db, t, m_dir.path());
            ASSERT_TRUE(s.ok()) << s.message();
        }
    }

    // Only user, country, file, date, bytes and referrer vary. Domain "de", type ".html", time
    // 12:00:00 and platform Linux are the same for every hit, and the referrer defaults to "-".
    void AddHit(const std::string& user, const std::string& country, const std::string& file,
                const std::string& date, int64_t bytes, const std::string& referrer = "-") {
        quill::test::HitWriter(m_db).Add(quill::test::Hit{}
                                             .User(user)
                                             .Domain("de")
                                             .Country(country)
                                             .File(file)
                                             .Type(".html")
                                             .Date(date)
                                             .Time("12:00:00")
                                             .Bytes(bytes)
                                             .Referrer(referrer)
                                             .Platform("Linux"));
    }

    // m_dir is declared before m_db, and members are destroyed in reverse order, so the connection
    // closes before the directory goes away.
    quill::test::TempDir m_dir;
    store::Database m_db;
};

}  // namespace quill::query::test
