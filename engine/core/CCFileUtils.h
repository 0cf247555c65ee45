// File utilities: turn the short resource names of the rest of the system into full paths (a
// lookup table, then every search path combined with every resolution folder, the first existing
// file winning) and read whole files, from disk or out of a zip archive. The platform subclass is
// the singleton and supplies the existence test, the bundle and the property lists.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TypeInfo.h"

namespace engine {

class CCArray;
class CCDictionary;

class CCFileUtils : public TypeInfo {
public:
    // The platform subclass's singleton, made and initialised on first use.
    static CCFileUtils* sharedFileUtils();
    // Deletes the singleton; the next sharedFileUtils makes a new one.
    static void purgeFileUtils();

    long getClassTypeInfo() override;
    virtual ~CCFileUtils();

    // Forgets every path found so far.
    virtual void purgeCachedEntries();

    // Reads the whole file that fullPathForFilename finds for the name, opened with the C library
    // in the given mode. Returns a new byte array (free it with delete[]) and its length in *size;
    // null with *size = 0 when the path is not a readable regular file. An empty file gives a
    // non-null array of length 0.
    virtual unsigned char* getFileData(const char* fileName, const char* mode, unsigned long* size);

    // Reads one entry, named case-sensitively, out of a zip archive. Returns a new byte array (free
    // it with delete[]) and its length in *size; null with *size = 0 when the archive or the entry
    // cannot be read, or the entry's data is short or fails its checksum.
    virtual unsigned char* getFileDataFromZip(const char* zipFilePath, const char* fileName, unsigned long* size);

    // The full path of the first existing file for the name; the name unchanged when none exists.
    virtual std::string fullPathForFilename(const char* fileName);

    // Loads the file-name lookup table from a property list whose "metadata" holds "version" 1
    // and whose "filenames" maps old names to new names; anything else leaves the table as it is.
    virtual void loadFilenameLookupDictionaryFromFile(const char* fileName);
    // Retains the new table (may be null) and releases the old one.
    virtual void setFilenameLookupDictionary(CCDictionary* filenameLookupDict);

    // The folder of relativeFile (up to and including its last '/') followed by the looked-up
    // name. The text lives in an autoreleased string: valid until the pool is drained.
    virtual const char* fullPathFromRelativeFile(const char* fileName, const char* relativeFile);

    // Resolution folders, each tried between a name's folder and its file name. A missing '/' is
    // added; an empty entry is appended when none is given.
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    // Appends the text unchanged (no '/' is added).
    virtual void addSearchResolutionsOrder(const char* order);
    virtual const std::vector<std::string>& getSearchResolutionsOrder();

    // Search folders, tried in order. Relative ones are under the default resource root; a missing
    // '/' is added; the root itself is appended last when not given.
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths();

    // The folder, ending in '/', where the program may write its own files.
    virtual std::string getWritablePath() = 0;
    virtual bool isFileExist(const std::string& filePath) = 0;
    virtual bool isAbsolutePath(const std::string& path);

    // A process-wide flag for callers that would show a message for a missing file.
    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify();

    // Adds the default resource root to the search paths and an empty resolution folder; true.
    virtual bool init();

    // The lookup table's replacement for the name, or the name itself.
    virtual std::string getNewFilename(const char* fileName);
    // Splits the name at its last '/' and asks for searchPath + folder part + resolution folder,
    // file part. Empty when no such file exists.
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    // directory + filename when that file exists, else empty.
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory, const std::string& filename);

    // Property lists; the base class reads and writes none (null, false, null). The containers
    // returned hold one reference owned by the caller (not autoreleased).
    virtual CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename);
    virtual bool writeToFile(CCDictionary* dict, const std::string& fullPath);
    virtual CCArray* createCCArrayWithContentsOfFile(const std::string& filename);

protected:
    CCFileUtils();

    CCDictionary* m_pFilenameLookupDict;  // retained, or null
    std::vector<std::string> m_searchResolutionsOrderArray;
    std::vector<std::string> m_searchPathArray;
    std::string m_strDefaultResRootPath;                 // empty: relative paths resolve in the bundle
    std::map<std::string, std::string> m_fullPathCache;  // name as asked -> full path found

    static CCFileUtils* s_sharedFileUtils;  // owned; made by the platform subclass
};

}  // namespace engine
