/*
 * Draws a one-line progress bar on stderr and routes SIGINT to a Progress's Cancel. When stderr is
 * a terminal, Draw rewrites the line in place; otherwise only captions and log lines are printed.
 * Finish ends a drawn line, and SetCaption, Log, Waiting and the destructor call it first, so
 * other output starts on a fresh line. InterruptCancels points a global atomic at one progress for
 * its lifetime and restores the previous handler when destroyed.
 */
#include <atomic>
#include <csignal>
#include <ostream>
#include <utility>

#include "base/number_format.h"
#include "base/utf8.h"
#include "cli/command.h"

namespace quill::cli {

TerminalProgress::~TerminalProgress() {
    Finish();
}

void TerminalProgress::SetCaption(const std::string& caption) {
    // Captions and log lines carry file names and values from logs.
    std::string shown = ForTerminal(caption);
    if (shown == m_caption) return;
    Finish();
    m_caption = std::move(shown);
    // -1 means no percent yet, so Draw stays silent until SetPercent or SetCount gives one.
    m_percent = -1;
    if (!m_ctx.stderrIsTerminal) m_ctx.err << m_caption << "\n";
}

void TerminalProgress::SetPercent(int percent) {
    if (percent == m_percent) return;
    m_percent = percent;
    Draw();
}

void TerminalProgress::SetCount(int64_t done, int64_t total) {
    m_done = done;
    m_total = total;
    if (total > 0) {
        // For example, 250 done of 1000 gives 25. A total of 0 skips the division entirely.
        int p = static_cast<int>(done * 100 / total);
        if (p != m_percent) {
            m_percent = p;
            Draw();
        }
    }
}

void TerminalProgress::Log(const std::string& line) {
    Finish();
    m_ctx.err << ForTerminal(line) << "\n";
}

void TerminalProgress::Waiting(const std::string& text) {
    Finish();
    m_ctx.err << text << "\n" << std::flush;
}

void TerminalProgress::Draw() {
    if (!m_ctx.stderrIsTerminal || m_percent < 0) return;
    int width = 30;
    // At 25% this fills 25*30/100 = 7 of the 30 cells with '#'.
    int filled = m_percent * width / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(static_cast<size_t>(width), '.');
    m_ctx.err << "\r" << m_caption << " [" << bar << "] " << m_percent << "%";
    if (m_total > 0) m_ctx.err << " " << FormatCount(m_done) << "/" << FormatCount(m_total);
    // ESC [K clears whatever a longer earlier draw left to the right of the cursor.
    m_ctx.err << "\x1b[K" << std::flush;
    m_drawn = true;
}

void TerminalProgress::Finish() {
    if (m_drawn) m_ctx.err << "\n";
    m_drawn = false;
}

namespace {

std::atomic<Progress*> g_interruptible{nullptr};

extern "C" void OnInterrupt(int) {
    if (Progress* p = g_interruptible.load()) p->Cancel();
}

}  // namespace

InterruptCancels::InterruptCancels(Progress& progress) {
    g_interruptible = &progress;
    m_previous = std::signal(SIGINT, OnInterrupt);
}

InterruptCancels::~InterruptCancels() {
    std::signal(SIGINT, m_previous);
    g_interruptible = nullptr;
}

}  // namespace quill::cli
