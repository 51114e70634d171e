// A workspace in a temporary folder with a main window on it, a prompter that records the
// texts of the message boxes and answers them from a list, and a sound player that records
// the cues.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/prompter.h"
#include "store/sound_cue.h"
#include "store/workspace.h"
#include "support/temp_dir.h"

namespace quill::app::test {

struct Event {
    std::string what;  // "cue alert.wav", "warning <text>", "error <text>", "info <text>", "ask
                       // <text>", "detail <text>" after a message with a detail
};

class Recorder : public store::SoundPlayer {
public:
    void Play(const std::filesystem::path& file) override {
        events.push_back("cue " + file.filename().string());
    }
    std::vector<std::string> events;
};

class FakePrompter : public Prompter {
public:
    explicit FakePrompter(Recorder& recorder) : m_recorder(recorder) {}
    void Message(QWidget*, Kind kind, const QString& text) override {
        const char* k = kind == Kind::Warning ? "warning "
                        : kind == Kind::Error ? "error "
                                              : "info ";
        m_recorder.events.push_back(k + text.toStdString());
    }
    // The text as Message records it, then "detail <detail>" when there is one.
    void MessageWithDetail(QWidget* parent, Kind kind, const QString& text,
                           const QString& detail) override {
        Message(parent, kind, text);
        if (!detail.isEmpty()) m_recorder.events.push_back("detail " + detail.toStdString());
    }
    bool Confirm(QWidget*, const QString& text) override {
        m_recorder.events.push_back("ask " + text.toStdString());
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<bool> answers;

private:
    Recorder& m_recorder;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the main window (after any sites the test set up).
    TFmQOMain& Window();
    // Creates a site through the store, as the command line would.
    void AddSite(const std::string& name);
    const std::vector<std::string>& events() const { return m_recorder.events; }
    void ClearEvents() { m_recorder.events.clear(); }
    bool HasEvent(const std::string& e) const;
    // The cue played just before the message `e`.
    std::string CueBefore(const std::string& e) const;

    quill::test::TempDir m_dir;
    std::unique_ptr<store::Workspace> m_ws;
    Recorder m_recorder;
    FakePrompter* m_prompter = nullptr;
    std::unique_ptr<TFmQOMain> m_window;
};

}  // namespace quill::app::test
