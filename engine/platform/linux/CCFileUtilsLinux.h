// The file utilities of this host: relative names resolve in the resource bundle folder, absolute
// ones on the file system; the writable folder is the user's data folder; property lists are XML
// files read into and written from the engine's containers.
#pragma once

#include "CCFileUtils.h"

namespace engine {

class CCFileUtilsLinux : public CCFileUtils {
public:
    ~CCFileUtilsLinux() override = default;

    // The user's data folder (made when missing), ending in '/'.
    std::string getWritablePath() override;
    // Empty: false. Absolute: whether the path exists. Relative: whether it exists in the bundle.
    bool isFileExist(const std::string& filePath) override;
    // Absolute folders as they are, relative ones inside the bundle; empty when no such file.
    std::string getFullPathForDirectoryAndFilename(const std::string& directory, const std::string& filename) override;

    // Dictionaries, arrays and strings are read as they are; integers, reals and booleans arrive
    // as strings ("1" and "0" for booleans); data and dates are left out. Null when the file is
    // not a property list holding a dictionary.
    CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename) override;
    // Dictionaries, arrays and strings are written; other values are left out. The file is
    // replaced atomically. True even when the write fails (the failure is logged).
    bool writeToFile(CCDictionary* dict, const std::string& fullPath) override;
    // As for dictionaries; an unreadable file gives an empty array, never null.
    CCArray* createCCArrayWithContentsOfFile(const std::string& filename) override;

private:
    friend class CCFileUtils;
    CCFileUtilsLinux() = default;
};

}  // namespace engine
