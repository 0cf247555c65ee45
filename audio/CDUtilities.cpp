// Bundle look-up of relative sound paths.
#include "CDUtilities.h"

#include <sys/stat.h>

#include "detail/AudioPaths.h"

namespace audio {

std::string CDUtilities::fullPathFromRelativePath(const std::string& relativePath) {
    // Absolute and empty paths are returned unchanged.
    if (relativePath.empty() || relativePath[0] == '/') return relativePath;
    const std::string inBundle = detail::bundleDirectory() + relativePath;
    struct stat info {};
    // Falls back to the relative path when stat finds no bundle file.
    return stat(inBundle.c_str(), &info) == 0 ? inBundle : relativePath;
}

}  // namespace audio
