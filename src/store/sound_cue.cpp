/*
 * Plays a named cue file from the workspace's Sounds folder through one process-wide player a
 * front end installs; disabled sounds, no player or a missing file mean silence.
 */
#include "store/sound_cue.h"

#include <atomic>

#include "base/paths.h"
#include "store/workspace.h"

namespace quill::store {

namespace {
std::atomic<SoundPlayer*> g_player{nullptr};
}

void SetSoundPlayer(SoundPlayer* player) {
    g_player.store(player);
}

void PlaySoundCue(const Workspace& workspace, const std::string& name) {
    if (workspace.settings().disableSounds) return;
    SoundPlayer* player = g_player.load();
    if (!player) return;
    std::filesystem::path file = workspace.SoundsDir() / name;
    if (!FileExists(file)) return;
    player->Play(file);
}

}  // namespace quill::store
