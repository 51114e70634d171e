// The sound cues' player: Qt Multimedia's QSoundEffect. Plays on the user-interface thread
// (a cue asked for on a worker is handed over); silent where there is no audio device.
#pragma once

#include <QObject>

#include "store/sound_cue.h"

class QSoundEffect;

namespace quill::app {

class QtSoundPlayer : public QObject, public store::SoundPlayer {
    Q_OBJECT
public:
    explicit QtSoundPlayer(QObject* parent = nullptr);
    void Play(const std::filesystem::path& waveFile) override;

private:
    void PlayHere(const QString& file);
    QSoundEffect* m_effect = nullptr;
};

}  // namespace quill::app
