#pragma once

#include <QString>
#include <QUrl>

// The short coin sound of the cash balance card. Plays through the default
// audio output; a machine without one plays nothing and says nothing. A
// sound that cannot be played is reported once on the debug output.
class CoinSound
{
public:
    CoinSound() = delete;

    static QUrl source();
    // Starts the sound; never blocks and never throws. Call on the UI thread.
    static void play();
    // How many times play() was asked for in this run (for checks).
    static int requests();
};
