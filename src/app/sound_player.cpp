#include "app/sound_player.h"

#include <QSoundEffect>
#include <QThread>
#include <QUrl>

#include "app/worker.h"

namespace quill::app {

QtSoundPlayer::QtSoundPlayer(QObject* parent) : QObject(parent) {}

void QtSoundPlayer::Play(const std::filesystem::path& waveFile) {
    const QString file = QString::fromStdString(waveFile.string());
    if (QThread::currentThread() == thread()) {
        PlayHere(file);
    } else {
        PostToThreadOf(this, [this, file] { PlayHere(file); });
    }
}

void QtSoundPlayer::PlayHere(const QString& file) {
    // The effect is made on first use: without an audio device it stays silent.
    if (!m_effect) m_effect = new QSoundEffect(this);
    m_effect->stop();
    m_effect->setSource(QUrl::fromLocalFile(file));
    m_effect->play();
}

}  // namespace quill::app
