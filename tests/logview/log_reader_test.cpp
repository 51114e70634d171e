// The reader answers on its own thread with its own connection: counts, groups and rows as a
// plain statement gives them; Cancel drops what was asked before it; a connection that cannot
// be opened is an answer with its error.
#include "logview/log_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/log_fixture.h"

namespace quill::logview {
namespace {

using Answer = LogReader::Answer;

// Collects answers; Wait() returns once the reader is idle.
struct Answers {
    // Guards got, which the reader's thread fills while the test thread waits.
    std::mutex mutex;
    std::vector<Answer> got;
    LogReader::Deliver Deliver() {
        // Runs on the reader's thread, once for each delivered answer.
        return [this](Answer a) {
            std::lock_guard lock(mutex);
            got.push_back(std::move(a));
        };
    }
    // Polls Busy every 2 ms and fails the test after 60 s. It relies on Busy staying true until
    // the last answer is delivered.
    void Wait(LogReader& reader) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (reader.Busy()) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the reader never ended";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST(LogReader, AnswersCountsGroupsAndRowsOnItsOwnConnection) {
    quill::test::LogFixture f;
    f.Fill(1200);
    Answers answers;
    std::thread::id caller = std::this_thread::get_id();
    std::thread::id readerThread;
    // The connector records the thread it runs on, which shows that the connection is opened on
    // the reader's own thread.
    LogReader reader(
        [&] {
            readerThread = std::this_thread::get_id();
            return f.Connector()();
        },
        answers.Deliver());
    LogQuery q;
    q.order = {{LogColumnOf("BYTES_TRANSFERRED"), true}};
    q.dateRange = {{"2026-03-02", "2026-03-05"}};
    // Each request returns a ticket at once. The last argument is a tag that comes back unchanged
    // in the answer.
    const uint64_t count = reader.Count(q, 7);
    const uint64_t groups = reader.Groups(q, LogColumnOf("RESULT_CODE"), 8);
    const int64_t n = f.Count("LOG_DATE BETWEEN '2026-03-02' AND '2026-03-05'");
    // Asks for 25 rows from position 10, as the checks on first and rows.size() below show.
    const uint64_t rows = reader.Rows(1, q, n, 10, 25, 9);
    answers.Wait(reader);
    EXPECT_NE(readerThread, caller);
    // Answers arrive in the order asked: count, groups, rows.
    ASSERT_EQ(answers.got.size(), 3u);
    for (const Answer& a : answers.got) EXPECT_TRUE(a.status.ok()) << a.status.ToString();
    EXPECT_EQ(answers.got[0].ticket, count);
    EXPECT_EQ(answers.got[0].tag, 7u);
    EXPECT_EQ(answers.got[0].count, n);
    EXPECT_EQ(answers.got[1].ticket, groups);
    int64_t sum = 0;
    // The group counts add up to the size of the selection.
    for (const LogGroup& g : answers.got[1].groups) sum += g.count;
    EXPECT_EQ(sum, n);
    EXPECT_EQ(answers.got[1].groups.front().value.text, "200");
    EXPECT_EQ(answers.got[2].ticket, rows);
    EXPECT_EQ(answers.got[2].first, 10);
    ASSERT_EQ(answers.got[2].rows.size(), 25u);
    // The rows are those of a plain ORDER BY at positions 10..34.
    store::Statement st = f.db.MustPrepare(
        "SELECT RECORD_NO FROM LOG WHERE LOG_DATE BETWEEN '2026-03-02' AND '2026-03-05' ORDER BY "
        "BYTES_TRANSFERRED DESC, RECORD_NO LIMIT 25 OFFSET 10");
    for (const query::Row& row : answers.got[2].rows) {
        ASSERT_TRUE(st.Step());
        EXPECT_EQ(row[0].integer, st.Int64(0));
    }
}

TEST(LogReader, CancelDropsTheAnswersAskedForBeforeIt) {
    quill::test::LogFixture f;
    f.Fill(3000);
    Answers answers;
    LogReader reader(f.Connector(), answers.Deliver());
    // Twenty slow LOG_TIME group requests are queued, then cancelled. Only the count asked for
    // after Cancel is answered.
    for (int i = 0; i < 20; ++i) reader.Groups({}, LogColumnOf("LOG_TIME"), 1);
    reader.Cancel();
    reader.Count({}, 2);
    answers.Wait(reader);
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_EQ(answers.got[0].tag, 2u);
    // An empty query counts the whole table, 3000 rows.
    EXPECT_EQ(answers.got[0].count, 3000);
}

TEST(LogReader, AConnectionThatCannotBeOpenedIsAnAnswerWithItsError) {
    Answers answers;
    // The connector's error is not thrown. It comes back as the answer's status, with its message
    // unchanged.
    LogReader reader([]() -> Result<store::Database> { return Status::Io("no such folder"); },
                     answers.Deliver());
    reader.Count({}, 1);
    answers.Wait(reader);
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_EQ(answers.got[0].status.message(), "no such folder");
}

}  // namespace
}  // namespace quill::logview
