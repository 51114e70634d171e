// Sound cues before messages. The store knows which file to play; a front end binds the
// player (the desktop uses Qt Multimedia). Without a player, or with DisableSounds, silence.
#pragma once

#include <filesystem>
#include <string>

namespace quill::store {

class Workspace;

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays without waiting; errors are swallowed.
    virtual void Play(const std::filesystem::path& waveFile) = 0;
};

void SetSoundPlayer(SoundPlayer* player);
// Plays Sounds/<name> ("alert.wav", "gotit.wav", "error.wav") unless sounds are disabled
// or the file is missing.
void PlaySoundCue(const Workspace& workspace, const std::string& name);

}  // namespace quill::store
