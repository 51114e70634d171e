/*
 * Tests a per-site write lock. A second writer on the same site folder blocks until the first
 * releases the lock, and while it waits it reports a text through Progress::Waiting that names the
 * holder's kind of writing and the site. Cancelling that Progress ends the wait with kCancelled.
 * The thread that holds the lock can take it again without blocking, while the outer hold still
 * keeps other threads out. WaitingProgress guards its texts with a mutex because the waiting
 * thread appends to them while the test thread reads them.
 */
#include "store/site_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "support/temp_dir.h"

namespace quill {
namespace {

using namespace std::chrono_literals;

class WaitingProgress : public Progress {
public:
    // Called on the thread that waits inside Acquire, so every access goes through m_mutex.
    void Waiting(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_texts.push_back(text);
    }
    // Returns a copy, so the caller can look at the texts while the waiter may still be appending.
    std::vector<std::string> texts() {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

TEST(SiteWriteLock, ASecondWriterWaitsNamingTheFirst) {
    test::TempDir dir;
    const auto site = dir / "demo";
    std::filesystem::create_directories(site);
    // With a null progress this first acquire has nobody to report a wait to, so it is expected to
    // succeed at once.
    auto first = store::SiteWriteLock::Acquire(site, store::SiteWriter::Import, nullptr);
    ASSERT_TRUE(first.ok());

    WaitingProgress progress;
    std::atomic<bool> acquired{false};
    std::thread second([&] {
        auto lock = store::SiteWriteLock::Acquire(site, store::SiteWriter::Purge, &progress);
        EXPECT_TRUE(lock.ok());
        acquired = true;
    });
    // Gives the second thread time to reach its wait; acquired still being false after 300ms shows
    // it is blocked, not granted.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(acquired);
    first->Release();
    second.join();
    EXPECT_TRUE(acquired);
    // Exactly one waiting text, naming the holder (the import, not the purge that waits) and the
    // site folder's name, demo.
    EXPECT_EQ(progress.texts(),
              std::vector<std::string>{"Waiting for another import into demo\u2026"});
}

TEST(SiteWriteLock, CancelEndsTheWait) {
    test::TempDir dir;
    auto held =
        store::SiteWriteLock::Acquire(dir.path(), store::SiteWriter::ResolutionPass, nullptr);
    ASSERT_TRUE(held.ok());
    WaitingProgress progress;
    // Cancels only after the waiter has reported that it is waiting, so the cancel lands during
    // the wait and not before Acquire begins.
    std::thread canceller([&] {
        while (progress.texts().empty()) std::this_thread::sleep_for(10ms);
        progress.Cancel();
    });
    // Starts as a non-cancelled error, so a waiter that never assigned it cannot pass the
    // kCancelled check.
    Result<store::SiteWriteLock> waited = Status::Internal("not run");
    std::thread waiter([&] {
        waited = store::SiteWriteLock::Acquire(dir.path(), store::SiteWriter::Import, &progress);
    });
    waiter.join();
    canceller.join();
    EXPECT_EQ(waited.status().code(), StatusCode::kCancelled);
    // The text names the holder's kind of writing, here the resolution pass that took the lock
    // first.
    EXPECT_NE(progress.texts().front().find("a resolution pass of"), std::string::npos);
}

TEST(SiteWriteLock, TheHoldingThreadTakesItAgain) {
    test::TempDir dir;
    auto outer = store::SiteWriteLock::Acquire(dir.path(), store::SiteWriter::Repair, nullptr);
    ASSERT_TRUE(outer.ok());
    {
        auto inner =
            store::SiteWriteLock::Acquire(dir.path(), store::SiteWriter::IndexBuild, nullptr);
        ASSERT_TRUE(inner.ok());
        // The nested acquire on the holding thread returns at once and reports the lock as held.
        EXPECT_TRUE(inner->held());
    }
    // Still held after the inner one ended: another thread has to wait.
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        auto lock = store::SiteWriteLock::Acquire(dir.path(), store::SiteWriter::Import, nullptr);
        acquired = lock.ok();
    });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(acquired);
    outer->Release();
    other.join();
    EXPECT_TRUE(acquired);
}

}  // namespace
}  // namespace quill
