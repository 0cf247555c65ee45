// Music and effects behind the player's switches.
#include "screens/GameSound.h"

#include "GameData.h"
#include "GameLog.h"
#include "SimpleAudioEngine.h"

// Reads the stored music switch on every call, so a changed switch counts from the next play; when
// it is off, nothing already playing is stopped.
void playMusic(const char* file, bool loop) {
    const bool on = GameData::sharedGameData()->isMusicOn();
    gameLog("playMusic isOn: %d", on ? 1 : 0);
    if (on) audio::SimpleAudioEngine::sharedEngine()->playBackgroundMusic(file, loop);
}

void playEffect(const char* file) {
    // Effects never loop.
    if (GameData::sharedGameData()->isSoundOn()) audio::SimpleAudioEngine::sharedEngine()->playEffect(file, false);
}

void playClickSound() {
    playEffect("sounds/button_click.wav");
}
