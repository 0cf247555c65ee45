// Path help of the sound engine: relative paths name files in the resource bundle.
#pragma once

#include <string>

namespace audio {

class CDUtilities {
public:
    // An absolute path as it is; otherwise the bundle's file at that relative path when it
    // exists, or the path unchanged when the bundle has no such file.
    static std::string fullPathFromRelativePath(const std::string& relativePath);
};

}  // namespace audio
