// Progress and cancel for long work. A long operation takes a Progress& and calls it from
// whatever thread it runs on; implementations must be thread-safe where they hand the
// values to a user interface. Cancelled() is polled by the work at its own check points.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace quill {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetCaption(const std::string& /*caption*/) {}
    // 0..100
    virtual void SetPercent(int /*percent*/) {}
    // A line for the operation's log or status panel.
    virtual void Log(const std::string& /*line*/) {}
    // Counts: items done of total (total 0 when unknown).
    virtual void SetCount(int64_t /*done*/, int64_t /*total*/) {}
    // The work waits for something outside it (another program writing the same site); the
    // text says what. Shown as the caption and logged unless a front end knows better.
    virtual void Waiting(const std::string& text) {
        SetCaption(text);
        Log(text);
    }
    virtual bool Cancelled() const { return m_cancel.load(std::memory_order_relaxed); }
    void Cancel() { m_cancel.store(true, std::memory_order_relaxed); }
    void ResetCancel() { m_cancel.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancel{false};
};

// Does nothing; never cancelled unless Cancel() is called.
class NullProgress : public Progress {};

}  // namespace quill
