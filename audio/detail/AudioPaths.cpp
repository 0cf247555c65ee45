// Path resolution of the audio engine, through the engine's file utilities and the host's bundle.
#include "detail/AudioPaths.h"

#include "CCFileUtils.h"
#include "HostFiles.h"

namespace audio::detail {

std::string fullPathForFilename(const std::string& name) {
    return engine::CCFileUtils::sharedFileUtils()->fullPathForFilename(name.c_str());
}

std::string bundleDirectory() {
    return engine::host::bundleDirectory();
}

}  // namespace audio::detail
