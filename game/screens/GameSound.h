// The game's music and effect routines: each plays only while the player's stored switch is on.
#pragma once

// Logs "playMusic isOn: %d" with the music switch; when music is on, plays the file (a bundle
// name such as "sounds/bg1.mp3") as background music.
void playMusic(const char* file, bool loop);
// When the sound switch is on, plays the file once as an effect.
void playEffect(const char* file);
// The click of every screen and dialog button: "sounds/button_click.wav" through playEffect.
void playClickSound();
