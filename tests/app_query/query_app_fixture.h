// A workspace with one site and a few hits, its main window, and a prompter that records
// the messages and answers the questions from a list.
#pragma once

#include <gtest/gtest.h>

#include <QUrl>
#include <deque>
#include <memory>

#include "app/main_window.h"
#include "app/prompter.h"
#include "app/query/query_page.h"
#include "store/schema.h"
#include "store/sites.h"
#include "store/workspace.h"
#include "support/hit_writer.h"
#include "support/temp_dir.h"

namespace quill::app::test {

namespace fs = std::filesystem;

// Records every message with its kind. Confirm logs each question and answers from the queue in
// order, answering false once the queue is empty.
class RecordingPrompter : public Prompter {
public:
    struct Shown {
        Kind kind;
        QString text;
    };
    std::vector<Shown> messages;
    std::vector<QString> questions;
    std::deque<bool> answers;
    void Message(QWidget*, Kind kind, const QString& text) override {
        messages.push_back({kind, text});
    }
    bool Confirm(QWidget*, const QString& text) override {
        questions.push_back(text);
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Answers the macros from fields and counts the questions.
class FixedMacros : public query::Prompter {
public:
    explicit FixedMacros(int* asked) : m_asked(asked) {}
    // Every date range prompt answers January 2024 and counts as a question.
    std::optional<query::DateRange> PromptDateRange() override {
        ++*m_asked;
        return query::DateRange{*Date::Parse("2024-01-01"), *Date::Parse("2024-01-31")};
    }
    // The other prompts count too. Only the country prompt gives a value, "Cote d'Ivoire"; the
    // rest answer with an empty optional.
    std::optional<Date> PromptDate() override { return Ask<Date>(std::nullopt); }
    std::optional<std::string> PromptCountry() override {
        return Ask<std::string>(std::string("Cote d'Ivoire"));
    }
    std::optional<query::FileChoice> PromptFileName() override {
        return Ask<query::FileChoice>(std::nullopt);
    }
    std::optional<std::string> PromptReferrer() override { return Ask<std::string>(std::nullopt); }
    std::optional<std::string> PromptUser() override { return Ask<std::string>(std::nullopt); }

private:
    template <typename T>
    std::optional<T> Ask(std::optional<T> v) {
        ++*m_asked;
        return v;
    }
    int* m_asked;
};

// Creates the queries and countries tables in Data before the workspace starts up there. It then
// adds one site, "alpha", and three hits that many tests count on: Germany on 2024-01-01 with
// 1234567 bytes, Cote d'Ivoire on 2024-01-05 with 10 bytes and a referrer, and France on
// 2024-02-01 with 20 bytes. The main window is then built over this workspace.
class QueryAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path data = m_dir.path() / "Data";
        fs::create_directories(data);
        ASSERT_TRUE(store::CreateQueriesTable(data).ok());
        ASSERT_TRUE(store::CreateCountriesTable(data).ok());
        m_ws = std::make_unique<store::Workspace>(m_dir.path());
        ASSERT_TRUE(m_ws->Startup().ok());
        store::Site site;
        site.name = "alpha";
        site.httpAddress = "www.example.com";
        site.ftpAddress = "ftp.example.com";
        site.userName = "u";
        ASSERT_TRUE(store::CreateSite(*m_ws, site, "").ok());
        quill::test::HitWriter hits(m_ws->db());
        hits.Add(quill::test::Hit{}
                     .User("a.de")
                     .Country("Germany")
                     .File("/i.html")
                     .Date("2024-01-01")
                     .Time("10:00:00")
                     .Bytes(1234567));
        hits.Add(quill::test::Hit{}
                     .User("b.ci")
                     .Country("Cote d'Ivoire")
                     .File("/i.html")
                     .Date("2024-01-05")
                     .Time("11:00:00")
                     .Bytes(10)
                     .Referrer("http://ref.example/x"));
        hits.Add(quill::test::Hit{}
                     .User("c.fr")
                     .Country("France")
                     .File("/b.html")
                     .Date("2024-02-01")
                     .Time("12:00:00")
                     .Bytes(20)
                     .Referrer("javascript:alert(1)"));
        m_main = std::make_unique<TFmQOMain>(*m_ws);
        m_main->SetFirstActivationDone();
        auto prompter = std::make_unique<RecordingPrompter>();
        m_prompter = prompter.get();
        // The prompter moves into the window's services; m_prompter stays usable only while m_main
        // lives.
        m_main->services().SetPrompter(std::move(prompter));
        // URLs are recorded instead of opened, and the opener always reports success.
        m_main->services().SetUrlOpener([this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        });
        m_page = qobject_cast<QueryPage*>(m_main->pageWidget(Page::Queries));
        ASSERT_NE(m_page, nullptr);
        m_page->SetMacroPrompter([this] { return std::make_unique<FixedMacros>(&m_asked); });
// GCC 12 takes the storage of an optional QStringList moved out of the deque for maybe
// uninitialized (a false positive of its optional and QList inlining).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
        m_page->SetEditor([this](const QStringList& lines) -> std::optional<QStringList> {
            // Each text handed to the editor is recorded. Answers come from m_editorAnswers in
            // order, and an empty optional is returned once the queue runs out.
            m_editorShown.push_back(lines);
            if (m_editorAnswers.empty()) return std::nullopt;
            std::optional<QStringList> answer = std::move(m_editorAnswers.front());
            m_editorAnswers.pop_front();
            return answer;
        });
#pragma GCC diagnostic pop
    }
    // The window, built over *m_ws, is destroyed first, then the workspace, both before the
    // temporary folder goes.
    void TearDown() override {
        m_main.reset();
        m_ws.reset();
    }

    // Gives an empty string when nothing has been shown yet.
    QString LastMessage() const {
        return m_prompter->messages.empty() ? QString() : m_prompter->messages.back().text;
    }

    quill::test::TempDir m_dir;
    std::unique_ptr<store::Workspace> m_ws;
    std::unique_ptr<TFmQOMain> m_main;
    RecordingPrompter* m_prompter = nullptr;
    QueryPage* m_page = nullptr;
    // Counts every macro question from any page given a FixedMacros over this counter.
    int m_asked = 0;
    std::deque<std::optional<QStringList>> m_editorAnswers;
    std::vector<QStringList> m_editorShown;
    std::vector<QUrl> m_opened;
};

}  // namespace quill::app::test
