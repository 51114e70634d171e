// A site's LOG in a temporary folder attached to a fresh connection, filled with generated
// hits: many equal keys (so reads cross the boundaries between equal values), some NULLs, a
// value that HTML must escape, dates over a few weeks.
#pragma once

#include <string>

#include "base/date_time.h"
#include "store/schema.h"
#include "store/sqlite_db.h"
#include "support/temp_dir.h"

namespace quill::app::test {

class LogFixture {
public:
    LogFixture() {
        EXPECT_TRUE(store::CreateLogTable(dir.path()).ok());
        db = std::move(store::Database::Open(":memory:").value());
        EXPECT_TRUE(store::OpenOrUpgradeTable(db, store::Table::Log, dir.path()).ok());
    }

    // `rows` hits; day i of the rows is 2026-03-01 plus (i % days).
    void Fill(int rows, int days = 20) {
        store::Transaction tx(db);
        store::Statement st = db.MustPrepare(
            "INSERT INTO LOG (USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE, "
            "LOG_DATE, LOG_TIME, RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, "
            "PLATFORM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        static const char* kDomains[] = {"com", "de", "fr", "??", "org"};
        static const char* kCodes[] = {"200", "200", "200", "404", "304", "200", "500"};
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7fff;
        };
        for (int i = 0; i < rows; ++i) {
            const int host = static_cast<int>(next() % 37);
            if (i % 97 == 5)
                st.BindNull(1);
            else
                st.Bind(1, "host" + std::to_string(host) + ".example");
            st.Bind(2, kDomains[host % 5]);
            st.Bind(3, host % 5 == 3 ? "[Unknown]" : "Country " + std::to_string(host % 5));
            st.Bind(4, i % 50 == 7 ? std::string("/<script>&\"x\".html")
                                   : "/page" + std::to_string(next() % 23) + ".html");
            if (i % 31 == 3)
                st.BindNull(5);
            else
                st.Bind(5, ".html");
            Date day = Date::Make(2026, 3, 1)->AddDays(i % days);
            st.Bind(6, day.ToString());
            char time[16];
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", (i / 3600) % 24, (i / 60) % 60,
                          i % 60);
            st.Bind(7, time);
            st.Bind(8, kCodes[next() % 7]);
            st.Bind(9, static_cast<int64_t>(next() % 40) * 1000);
            st.Bind(10, host % 5 == 3);
            st.Bind(11, "-");
            st.Bind(12, "Windows");
            st.Run();
            st.Reset();
        }
        EXPECT_TRUE(tx.Commit().ok());
    }

    int64_t Count(const std::string& where = "1") {
        return db.QueryInt("SELECT COUNT(*) FROM LOG WHERE " + where).value();
    }

    quill::test::TempDir dir;
    store::Database db;
};

}  // namespace quill::app::test
