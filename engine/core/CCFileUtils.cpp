// Name resolution through the lookup table, the search paths and the resolution folders, and
// whole-file reading from disk and from zip archives.
#include "CCFileUtils.h"

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <new>

#include "CCDictionary.h"
#include "CCString.h"
#include "ccMacros.h"
#include "detail/InflateLimits.h"

namespace engine {
namespace {

// Turns resource names into full paths and reads whole files. fullPathForFilename checks a cache
// keyed by the name as asked, maps the name through the lookup table, then tries each search path
// with each resolution folder through getPathForFilename and the platform's isFileExist, caching
// the first hit. Without init both lists are empty and every relative name comes back unchanged.
// Changing the search paths or resolutions leaves the cache as it is; purgeCachedEntries clears
// it. getFileData reads a resolved file from disk and getFileDataFromZip reads one archive entry
// with minizip.
bool s_popupNotify = true;

// An empty path stays empty, so an empty resolution entry adds no folder; "hd" becomes "hd/" and
// "hd/" is unchanged.
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

}  // namespace

CCFileUtils* CCFileUtils::s_sharedFileUtils = nullptr;

void CCFileUtils::purgeFileUtils() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

CCFileUtils::CCFileUtils() : m_pFilenameLookupDict(nullptr) {}

CCFileUtils::~CCFileUtils() {
    CC_SAFE_RELEASE(m_pFilenameLookupDict);
}

long CCFileUtils::getClassTypeInfo() {
    static const long id = detail::typeNameHash("N6engine11CCFileUtilsE");
    return id;
}

// Calling this twice appends the root and the empty resolution a second time.
bool CCFileUtils::init() {
    m_searchPathArray.push_back(m_strDefaultResRootPath);
    m_searchResolutionsOrderArray.push_back("");
    return true;
}

// Only the found paths are forgotten; the lookup table, search paths and resolutions stay.
void CCFileUtils::purgeCachedEntries() {
    m_fullPathCache.clear();
}

unsigned char* CCFileUtils::getFileData(const char* fileName, const char* mode, unsigned long* size) {
    // Zeroed first so that every early return reports a length of 0.
    if (size) *size = 0;
    if (!fileName || !mode) return nullptr;
    const std::string fullPath = fullPathForFilename(fileName);
    // Only regular files are read: a folder opens but has no length, and opening a named pipe
    // would wait for a writer. The check is repeated on the opened file, which may have been
    // replaced in between.
    struct stat info {};
    if (::stat(fullPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    FILE* file = std::fopen(fullPath.c_str(), mode);
    if (!file) return nullptr;
    if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return nullptr;
    }
    const long length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    // A zero-length file gives new[0], a non-null array, as the header promises.
    auto* buffer = new (std::nothrow) unsigned char[static_cast<size_t>(length)];
    if (!buffer) {
        std::fclose(file);
        CC_FAIL_RETURN(nullptr, "cannot read '%s': no memory for its %ld bytes", fullPath.c_str(), length);
    }
    // If the file shrinks after ftell, fewer bytes are read and *size reports only those.
    const size_t read = std::fread(buffer, 1, static_cast<size_t>(length), file);
    std::fclose(file);
    if (size) *size = read;
    return buffer;
}

unsigned char* CCFileUtils::getFileDataFromZip(const char* zipFilePath, const char* fileName, unsigned long* size) {
    if (size) *size = 0;
    if (!zipFilePath || !fileName || !*zipFilePath) return nullptr;
    unzFile zip = unzOpen(zipFilePath);
    if (!zip) return nullptr;

    unsigned char* buffer = nullptr;
    // Every failure breaks out of this single-pass loop, so unzClose below runs exactly once on
    // each path.
    do {
        constexpr int kCaseSensitive = 1;
        if (unzLocateFile(zip, fileName, kCaseSensitive) != UNZ_OK) break;
        // The entry's name is filled in but not used afterwards; the call is made for the sizes in
        // info.
        char entryName[260];
        unz_file_info info{};
        if (unzGetCurrentFileInfo(zip, &info, entryName, sizeof entryName, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        // The entry's header is trusted only as far as its compressed data could honestly go.
        if (info.uncompressed_size > static_cast<unsigned long>(INT_MAX) ||
            !detail::plausibleInflatedLength(info.compressed_size, info.uncompressed_size)) {
            CC_WARN("cannot read '%s' from '%s': its size %lu does not fit its compressed size %lu", fileName,
                    zipFilePath, info.uncompressed_size, info.compressed_size);
            break;
        }
        // The INT_MAX bound above keeps the length within what unzReadCurrentFile's int result can
        // report, so the comparison with read below is exact.
        if (unzOpenCurrentFile(zip) != UNZ_OK) break;
        buffer = new (std::nothrow) unsigned char[info.uncompressed_size];
        // When allocation fails, read is set to -1 and the entry is still closed before the
        // failure is reported; an entry of size 0 gives an empty array and succeeds.
        const int read = buffer ? unzReadCurrentFile(zip, buffer, static_cast<unsigned>(info.uncompressed_size)) : -1;
        // Closing checks the CRC once the whole entry has been read.
        const int closed = unzCloseCurrentFile(zip);
        if (read != static_cast<int>(info.uncompressed_size) || closed != UNZ_OK) {
            CC_WARN("cannot read '%s' from '%s': the entry is short or corrupt (read %d of %lu bytes, status %d)",
                    fileName, zipFilePath, read, info.uncompressed_size, closed);
            delete[] buffer;
            buffer = nullptr;
            break;
        }
        if (size) *size = info.uncompressed_size;
    } while (false);
    unzClose(zip);
    return buffer;
}

std::string CCFileUtils::getNewFilename(const char* fileName) {
    if (m_pFilenameLookupDict) {
        // A value that is not a string, or an empty string, falls back to the name itself.
        auto* replacement = dynamic_cast<CCString*>(m_pFilenameLookupDict->objectForKey(fileName));
        if (replacement && replacement->length() > 0) return replacement->getCString();
    }
    return fileName;
}

std::string CCFileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                            const std::string& searchPath) {
    std::string file = filename;
    std::string fileDirectory;
    // Example: "ui/btn.png" with resolution "hd/" and search path "/res/" asks for "/res/ui/hd/"
    // and "btn.png", giving "/res/ui/hd/btn.png" when it exists.
    const size_t slash = filename.find_last_of('/');
    if (slash != std::string::npos) {
        fileDirectory = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    return getFullPathForDirectoryAndFilename(searchPath + fileDirectory + resolutionDirectory, file);
}

std::string CCFileUtils::getFullPathForDirectoryAndFilename(const std::string& directory, const std::string& filename) {
    const std::string path = directory + filename;
    return isFileExist(path) ? path : std::string();
}

std::string CCFileUtils::fullPathForFilename(const char* fileName) {
    if (!fileName) return std::string();
    // Absolute names are returned with no existence check and are not cached.
    if (isAbsolutePath(fileName)) return fileName;

    const auto cached = m_fullPathCache.find(fileName);
    if (cached != m_fullPathCache.end()) return cached->second;

    const std::string newFilename = getNewFilename(fileName);
    // The search path is the outer loop: with paths A, B and resolutions "hd/", "" the order is
    // A+hd, A, B+hd, B.
    for (const std::string& searchPath : m_searchPathArray) {
        for (const std::string& resolution : m_searchResolutionsOrderArray) {
            std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                // Cached under the name as asked, so the next call skips the lookup table too.
                m_fullPathCache[fileName] = fullPath;
                return fullPath;
            }
        }
    }
    // A miss returns the name as asked, not the looked-up one, and is not cached, so each later
    // call searches again.
    return fileName;
}

void CCFileUtils::loadFilenameLookupDictionaryFromFile(const char* fileName) {
    const std::string fullPath = fullPathForFilename(fileName);
    // Empty only for a null or empty name, since a miss returns the name itself.
    if (fullPath.empty()) return;
    CCDictionary* dict = CCDictionary::createWithContentsOfFile(fullPath.c_str());
    if (!dict) return;
    auto* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey("metadata"));
    if (!metadata) return;
    const int version = metadata->valueForKey("version")->intValue();
    if (version != 1) {
        CC_WARN("the lookup table '%s' has version %d; only version 1 is read, so the table is unchanged",
                fullPath.c_str(), version);
        return;
    }
    // A missing or non-dictionary "filenames" passes null here, which releases the current table.
    setFilenameLookupDictionary(dynamic_cast<CCDictionary*>(dict->objectForKey("filenames")));
}

void CCFileUtils::setFilenameLookupDictionary(CCDictionary* filenameLookupDict) {
    // Retaining before releasing keeps the table alive when the current one is passed in again.
    CC_SAFE_RETAIN(filenameLookupDict);
    CC_SAFE_RELEASE(m_pFilenameLookupDict);
    m_pFilenameLookupDict = filenameLookupDict;
}

const char* CCFileUtils::fullPathFromRelativeFile(const char* fileName, const char* relativeFile) {
    const std::string relative = relativeFile ? relativeFile : "";
    const size_t slash = relative.find_last_of('/');
    // Example: relativeFile "maps/level1.tmx" with "tiles.png" gives "maps/tiles.png"; a null or
    // slash-free relativeFile gives just the looked-up name.
    const std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
    return CCString::create(folder + getNewFilename(fileName))->getCString();
}

void CCFileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    bool hasEmpty = false;
    m_searchResolutionsOrderArray.clear();
    for (const std::string& directory : searchResolutionsOrder) {
        hasEmpty = hasEmpty || directory.empty();
        m_searchResolutionsOrderArray.push_back(withTrailingSlash(directory));
    }
    // The empty entry goes last so a file without a resolution folder is found only after every
    // resolution has been tried; a given empty entry keeps its place.
    if (!hasEmpty) m_searchResolutionsOrderArray.push_back("");
}

void CCFileUtils::addSearchResolutionsOrder(const char* order) {
    // Without a trailing '/', "hd" joins the file name: "ui/btn.png" is looked for as
    // "ui/hdbtn.png".
    m_searchResolutionsOrderArray.push_back(order ? order : "");
}

const std::vector<std::string>& CCFileUtils::getSearchResolutionsOrder() {
    return m_searchResolutionsOrderArray;
}

void CCFileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    bool hasRoot = false;
    m_searchPathArray.clear();
    for (const std::string& given : searchPaths) {
        // Example: root "/res/" and "fonts" give "/res/fonts/"; "/data" stays absolute and becomes
        // "/data/".
        std::string path = isAbsolutePath(given) ? given : m_strDefaultResRootPath + given;
        path = withTrailingSlash(path);
        hasRoot = hasRoot || path == m_strDefaultResRootPath;
        m_searchPathArray.push_back(path);
    }
    if (!hasRoot) m_searchPathArray.push_back(m_strDefaultResRootPath);
}

const std::vector<std::string>& CCFileUtils::getSearchPaths() {
    return m_searchPathArray;
}

bool CCFileUtils::isAbsolutePath(const std::string& path) {
    // Only a leading '/' counts as absolute.
    return !path.empty() && path[0] == '/';
}

void CCFileUtils::setPopupNotify(bool notify) {
    s_popupNotify = notify;
}

bool CCFileUtils::isPopupNotify() {
    return s_popupNotify;
}

CCDictionary* CCFileUtils::createCCDictionaryWithContentsOfFile(const std::string&) {
    return nullptr;
}

bool CCFileUtils::writeToFile(CCDictionary*, const std::string&) {
    return false;
}

CCArray* CCFileUtils::createCCArrayWithContentsOfFile(const std::string&) {
    return nullptr;
}

}  // namespace engine
