// Hits for tests: a Hit holds one row of LOG as the import stores it (a test names only the
// fields it looks at: the others are empty, NULL for the user and the file type), and a
// HitWriter inserts hits into the LOG of any connection (a fixture's, a workspace's, a
// site's).
//
//   HitWriter hits(db);
//   hits.Add(Hit{}.User("a.de").Country("Germany").Date("2024-01-05").Bytes(10));
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/sqlite_db.h"

namespace quill::test {

struct Hit {
    std::optional<std::string> user;  // nullopt stores NULL
    std::string domain;
    std::string country;
    std::string file;
    std::optional<std::string> type;  // nullopt stores NULL
    std::string date;                 // YYYY-MM-DD
    std::string time;                 // HH:MM:SS
    std::string code = "200";
    int64_t bytes = 0;
    bool isIp = false;
    std::string referrer = "-";
    std::string platform = "Windows";

    Hit& User(std::optional<std::string> v) { return Set(user, std::move(v)); }
    Hit& Domain(std::string v) { return Set(domain, std::move(v)); }
    Hit& Country(std::string v) { return Set(country, std::move(v)); }
    Hit& File(std::string v) { return Set(file, std::move(v)); }
    Hit& Type(std::optional<std::string> v) { return Set(type, std::move(v)); }
    Hit& Date(std::string v) { return Set(date, std::move(v)); }
    Hit& Time(std::string v) { return Set(time, std::move(v)); }
    Hit& Code(std::string v) { return Set(code, std::move(v)); }
    Hit& Bytes(int64_t v) { return Set(bytes, v); }
    Hit& Ip(bool v = true) { return Set(isIp, v); }
    Hit& Referrer(std::string v) { return Set(referrer, std::move(v)); }
    Hit& Platform(std::string v) { return Set(platform, std::move(v)); }

private:
    template <typename T, typename V>
    Hit& Set(T& field, V&& value) {
        field = std::forward<V>(value);
        return *this;
    }
};

class HitWriter {
public:
    explicit HitWriter(store::Database& db)
        : m_insert(db.MustPrepare(
              "INSERT INTO LOG (USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE, "
              "LOG_DATE, LOG_TIME, RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, "
              "PLATFORM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")) {}

    // Throws quill::Error when the insert fails.
    void Add(const Hit& h) {
        if (h.user)
            m_insert.Bind(1, *h.user);
        else
            m_insert.BindNull(1);
        m_insert.Bind(2, h.domain).Bind(3, h.country).Bind(4, h.file);
        if (h.type)
            m_insert.Bind(5, *h.type);
        else
            m_insert.BindNull(5);
        m_insert.Bind(6, h.date).Bind(7, h.time).Bind(8, h.code).Bind(9, h.bytes);
        m_insert.Bind(10, h.isIp).Bind(11, h.referrer).Bind(12, h.platform);
        m_insert.Run();
        m_insert.Reset();
    }

private:
    store::Statement m_insert;
};

}  // namespace quill::test
