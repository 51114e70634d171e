/*
 * Sets up each AppTest with a workspace in its own temporary folder, a file-backed secret store,
 * cue files in the sounds folder and the recorder installed as the global sound player, so every
 * cue and message box lands in one event list. The main window is built only on the first call to
 * Window(), so a test can add sites first. Teardown destroys the window before it unsets the
 * player and drops the workspace.
 */
#include "app_fixture.h"

#include <fstream>

#include "store/secrets.h"
#include "store/sites.h"

namespace quill::app::test {

void AppTest::SetUp() {
    m_ws = std::make_unique<store::Workspace>(m_dir.path() / "ws");
    m_ws->SetSecretStore(std::make_shared<store::FileSecretStore>(m_dir.path() / "secrets.ini"));
    (void)m_ws->Startup();  // installed tables may be missing in a bare build; sites work without
    std::filesystem::create_directories(m_ws->SoundsDir());
    for (const char* cue : {"alert.wav", "gotit.wav", "error.wav"})
        std::ofstream(m_ws->SoundsDir() / cue) << "RIFF";
    m_ws->settings().disableSounds = false;
    store::SetSoundPlayer(&m_recorder);
}

void AppTest::TearDown() {
    // The window goes first, while the workspace it was built on and the recorder it plays through
    // still exist.
    m_window.reset();
    store::SetSoundPlayer(nullptr);
    m_ws.reset();
}

TFmQOMain& AppTest::Window() {
    if (!m_window) {
        m_window = std::make_unique<TFmQOMain>(*m_ws);
        auto prompter = std::make_unique<FakePrompter>(m_recorder);
        // The window owns the prompter; the raw pointer lets a test queue answers for Confirm.
        m_prompter = prompter.get();
        m_window->services().SetPrompter(std::move(prompter));
        m_window->services().SetUrlOpener([this](const QUrl& url) {
            m_recorder.events.push_back("open " + url.toString().toStdString());
            return true;
        });
    }
    return *m_window;
}

void AppTest::AddSite(const std::string& name) {
    store::Site site;
    site.name = name;
    site.httpAddress = "www." + name + ".example";
    site.ftpAddress = "ftp." + name + ".example";
    site.userName = "user";
    ASSERT_TRUE(store::CreateSite(*m_ws, site, "secret").ok());
}

bool AppTest::HasEvent(const std::string& e) const {
    return std::find(events().begin(), events().end(), e) != events().end();
}

std::string AppTest::CueBefore(const std::string& e) const {
    auto it = std::find(events().begin(), events().end(), e);
    // Empty when the message was never recorded or came first, so that nothing can have played
    // before it.
    if (it == events().begin() || it == events().end()) return {};
    return *(it - 1);
}

}  // namespace quill::app::test
