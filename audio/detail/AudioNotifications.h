// The audio engine's own notifications ("kCDN_BadAlContext" and the others): observers are
// called on the main thread; a post from another thread is delivered there through the main
// queue on a later frame.
#pragma once

#include <functional>
#include <string>

namespace audio::detail {

// Adds an observer of one notification name; `owner` identifies it for removal.
void addAudioObserver(const void* owner, const std::string& name, std::function<void()> handler);

// Removes every observation of `owner`.
void removeAudioObserver(const void* owner);

// Calls the observers of `name` in the order they were added.
void postAudioNotification(const std::string& name);

}  // namespace audio::detail
