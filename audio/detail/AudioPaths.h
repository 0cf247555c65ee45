// Where the audio engine finds files: the engine's file search for the facade's names, and the
// resource bundle for relative paths handed to the sound engine directly.
#pragma once

#include <string>

namespace audio::detail {

// The full path that the engine's file utilities find for a bundle-relative name, or the name
// unchanged when no file is found.
std::string fullPathForFilename(const std::string& name);

// The resource bundle's folder, ending in '/'.
std::string bundleDirectory();

}  // namespace audio::detail
