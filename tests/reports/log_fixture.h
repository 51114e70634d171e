// A site's LOG in a temporary folder, attached to a fresh connection as the build's own
// connection has it, with a helper to insert hits as the import would store them.
#pragma once

#include <optional>
#include <string>

#include "store/schema.h"
#include "store/sqlite_db.h"
#include "support/temp_dir.h"

namespace quill::reports::test {

struct Hit {
    std::optional<std::string> user;
    std::string domain;
    std::string country;
    std::string file;
    std::optional<std::string> type;
    std::string date;  // YYYY-MM-DD
    std::string time;  // HH:MM:SS
    std::string code = "200";
    int64_t bytes = 0;
    bool isIp = false;
    std::string referrer = "-";
    std::string platform = "Windows";
};

class LogFixture {
public:
    LogFixture() {
        EXPECT_TRUE(store::CreateLogTable(dir.path()).ok());
        db = std::move(store::Database::Open(":memory:").value());
        EXPECT_TRUE(store::OpenOrUpgradeTable(db, store::Table::Log, dir.path()).ok());
    }
    void Insert(const Hit& h) {
        store::Statement st = db.MustPrepare(
            "INSERT INTO LOG (USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE, "
            "LOG_DATE, LOG_TIME,"
            " RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, PLATFORM)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        if (h.user)
            st.Bind(1, *h.user);
        else
            st.BindNull(1);
        st.Bind(2, h.domain).Bind(3, h.country).Bind(4, h.file);
        if (h.type)
            st.Bind(5, *h.type);
        else
            st.BindNull(5);
        st.Bind(6, h.date).Bind(7, h.time).Bind(8, h.code).Bind(9, h.bytes).Bind(10, h.isIp);
        st.Bind(11, h.referrer).Bind(12, h.platform);
        st.Run();
    }
    // A visitor's hit with only what the walks look at.
    void Insert(const std::string& user, const std::string& file,
                const std::optional<std::string>& type, const std::string& date,
                const std::string& time) {
        Insert(Hit{user, "com", "US Commercial", file, type, date, time});
    }

    quill::test::TempDir dir;
    store::Database db;
};

}  // namespace quill::reports::test
