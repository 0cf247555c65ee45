// Path resolution of the audio engine.
#include "detail/AudioPaths.h"

#include <sys/stat.h>

#include <cstdlib>

namespace audio::detail {
namespace {
bool isFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

std::string fullPathForFilename(const std::string& name) {
    if (name.empty() || name[0] == '/') return name;
    const std::string inBundle = bundleDirectory() + name;
    return isFile(inBundle) ? inBundle : name;
}

std::string bundleDirectory() {
    const char* bundle = std::getenv("ENGINE_BUNDLE");
    std::string dir = bundle && *bundle ? bundle : "./";
    if (dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace audio::detail
