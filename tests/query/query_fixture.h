// A connection with the tables a query sees (LOG, docnames, countries, Queries) in a fresh
// directory, and a few hits.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "store/schema.h"
#include "store/sqlite_db.h"
#include "support/temp_dir.h"

namespace quill::query::test {

class QueryTables : public ::testing::Test {
protected:
    void SetUp() override {
        using store::Table;
        for (Table t : {Table::Log, Table::DocNames, Table::Countries, Table::Queries}) {
            ASSERT_TRUE(store::CreateTable(t, m_dir.path()).ok());
        }
        auto db = store::Database::Open(":memory:");
        ASSERT_TRUE(db.ok()) << db.status().message();
        m_db = std::move(db).value();
        for (Table t : {Table::Log, Table::DocNames, Table::Countries, Table::Queries}) {
            Status s = store::OpenOrUpgradeTable(m_db, t, m_dir.path());
            ASSERT_TRUE(s.ok()) << s.message();
        }
    }

    void AddHit(const std::string& user, const std::string& country, const std::string& file,
                const std::string& date, int64_t bytes, const std::string& referrer = "-") {
        m_db.MustPrepare(
                "INSERT INTO LOG (USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE,"
                " LOG_DATE, LOG_TIME, RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER,"
                " PLATFORM) VALUES (?1, 'de', ?2, ?3, '.html', ?4, '12:00:00', '200', ?5, 0, ?6,"
                " 'Linux')")
            .Bind(1, user)
            .Bind(2, country)
            .Bind(3, file)
            .Bind(4, date)
            .Bind(5, bytes)
            .Bind(6, referrer)
            .Run();
    }

    quill::test::TempDir m_dir;
    store::Database m_db;
};

}  // namespace quill::query::test
