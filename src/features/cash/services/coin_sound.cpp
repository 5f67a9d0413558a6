#include "features/cash/services/coin_sound.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <exception>

namespace {
int gRequests = 0;

// Whether there is a sound server to ask for devices at all. On Linux the
// device list comes from PulseAudio (or PipeWire speaking its protocol);
// without a server asking would only print a connection failure.
bool soundServerPresent()
{
#if defined(Q_OS_LINUX)
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/pulse/native"));
#else
    return true;
#endif
}

QSoundEffect* effect()
{
    static QSoundEffect* sound = [] {
        auto* s = new QSoundEffect(QCoreApplication::instance());
        s->setVolume(0.6);
        QObject::connect(s, &QSoundEffect::statusChanged, s, [s] {
            if (s->status() == QSoundEffect::Error)
                qDebug().noquote() << QStringLiteral("Could not play sound: ") + QStringLiteral("cannot decode ")
                                          + CoinSound::source().toString();
        });
        s->setSource(CoinSound::source());
        return s;
    }();
    return sound;
}
}  // namespace

QUrl CoinSound::source()
{
    return QUrl(QStringLiteral("qrc:/assets/sounds/mixkit-magical-coin-win-1936.wav"));
}

int CoinSound::requests()
{
    return gRequests;
}

void CoinSound::play()
{
    ++gRequests;
    try {
        // Without an output device there is nothing to play to.
        if (!soundServerPresent() || QMediaDevices::audioOutputs().isEmpty()) return;
        QSoundEffect* sound = effect();
        if (sound->status() == QSoundEffect::Error) return;
        sound->stop();
        sound->play();
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Could not play sound: ") + QString::fromUtf8(error.what());
    }
}
