// File utilities over a real bundle folder: search paths and resolution folders in order, the
// lookup table, the path cache, whole-file reads (with the paths that are not regular files) and
// zip entries (with short and corrupt ones).
#include "CCFileUtils.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "CCDictionary.h"
#include "CCString.h"
#include "EngineTest.h"
#include "HostFiles.h"
#include "TestFiles.h"

using engine::CCFileUtils;

namespace {

using Strings = std::vector<std::string>;

class CCFileUtilsTest : public engine::test::EngineTest {
protected:
    // The bundle is pointed at a fresh temporary folder and the shared instance is purged, so the
    // next sharedFileUtils call builds an instance over that bundle with default lists and no
    // cache left by earlier tests.
    void SetUp() override {
        EngineTest::SetUp();
        engine::host::setBundleDirectory(bundle_.path());
        CCFileUtils::purgeFileUtils();
        utils_ = CCFileUtils::sharedFileUtils();
    }
    void TearDown() override {
        // The instance is purged before the bundle path is cleared, and the fixture then drops its
        // pointer's meaning: utils_ does not own the instance and must not be used after a purge.
        CCFileUtils::purgeFileUtils();
        engine::host::setBundleDirectory("");
        EngineTest::TearDown();
    }

    // bundle_.path() is joined without a separator, so it is expected to end in one; the same
    // holds for inBundle.
    void addFile(const std::string& name, const std::string& contents = "x") {
        ASSERT_TRUE(engine::test::writeTextFile(bundle_.path() + name, contents));
    }
    std::string full(const char* name) { return utils_->fullPathForFilename(name); }
    std::string inBundle(const std::string& name) { return bundle_.path() + name; }

    // The copy takes the returned size explicitly, so embedded NUL bytes are kept. The buffer is
    // freed with delete[], which means the caller owns it. isNull tells a null result apart from
    // an empty buffer.
    std::string readAll(const char* name, unsigned long* size, bool* isNull) {
        unsigned char* data = utils_->getFileData(name, "rb", size);
        *isNull = data == nullptr;
        std::string text = data ? std::string(reinterpret_cast<char*>(data), *size) : std::string();
        delete[] data;
        return text;
    }

    engine::test::TemporaryDirectory bundle_;
    CCFileUtils* utils_ = nullptr;
};

}  // namespace

TEST_F(CCFileUtilsTest, SearchPathAndResolutionListsAreNormalised) {
    // The default lists each hold one empty entry.
    EXPECT_EQ(utils_->getSearchPaths(), Strings{""});
    EXPECT_EQ(utils_->getSearchResolutionsOrder(), Strings{""});

    // A non-empty entry gets a trailing slash when it lacks one, and an empty entry is appended
    // when none is present; an empty entry that is already present stays where it is.
    utils_->setSearchPaths({"Published-iOS"});
    EXPECT_EQ(utils_->getSearchPaths(), (Strings{"Published-iOS/", ""}));
    utils_->setSearchPaths({"a/", "", "/abs/dir"});
    EXPECT_EQ(utils_->getSearchPaths(), (Strings{"a/", "", "/abs/dir/"}));

    utils_->setSearchResolutionsOrder({"hd", ""});
    EXPECT_EQ(utils_->getSearchResolutionsOrder(), (Strings{"hd/", ""}));
    utils_->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(utils_->getSearchResolutionsOrder(), (Strings{"hd/", ""}));
    // Unlike the setter, add appends the entry as given: no slash is added and nothing is
    // reordered.
    utils_->addSearchResolutionsOrder("sd");
    EXPECT_EQ(utils_->getSearchResolutionsOrder(), (Strings{"hd/", "", "sd"}));
}

TEST_F(CCFileUtilsTest, SearchPathsAreTheOuterLoopAndResolutionsTheInner) {
    utils_->setSearchPaths({"Published-iOS"});
    utils_->setSearchResolutionsOrder({"hd"});
    addFile("Published-iOS/hd/a.png");
    addFile("Published-iOS/a.png");
    addFile("a.png");
    // b.png exists only as second search path with first resolution and as first search path with
    // second resolution; the first search path wins, so search paths are the outer loop.
    addFile("hd/b.png");             // second search path, first resolution
    addFile("Published-iOS/b.png");  // first search path, second resolution: wins
    addFile("c.png");
    addFile("Published-iOS/share/map/hd/3.tmx");
    addFile("share/map/4.tmx");

    EXPECT_EQ(full("a.png"), inBundle("Published-iOS/hd/a.png"));
    EXPECT_EQ(full("b.png"), inBundle("Published-iOS/b.png"));
    EXPECT_EQ(full("c.png"), inBundle("c.png"));
    // The resolution folder goes between the name's folder and its file name.
    EXPECT_EQ(full("share/map/3.tmx"), inBundle("Published-iOS/share/map/hd/3.tmx"));
    // 4.tmx is found only under the empty search path and the empty resolution, the last pair
    // tried.
    EXPECT_EQ(full("share/map/4.tmx"), inBundle("share/map/4.tmx"));
    // Absolute names and names found nowhere come back unchanged.
    EXPECT_EQ(full("/etc/hostname-not-here"), "/etc/hostname-not-here");
    EXPECT_EQ(full("missing.png"), "missing.png");
    // An absolute search path is used as it is.
    engine::test::TemporaryDirectory elsewhere;
    ASSERT_TRUE(engine::test::writeTextFile(elsewhere.path() + "d.png", "x"));
    // Resolution folders still apply under an absolute search path; d.png is found through the
    // empty resolution.
    utils_->setSearchPaths({elsewhere.path()});
    EXPECT_EQ(full("d.png"), elsewhere.path() + "d.png");
}

TEST_F(CCFileUtilsTest, FoundPathsAreCachedAndMissesAreNot) {
    addFile("Published-iOS/a.png");
    addFile("a.png");
    // The first lookup caches a.png under its requested name.
    EXPECT_EQ(full("a.png"), inBundle("a.png"));
    // The cache answers even after the search paths changed.
    utils_->setSearchPaths({"Published-iOS"});
    EXPECT_EQ(full("a.png"), inBundle("a.png"));
    utils_->purgeCachedEntries();
    // After a purge the new search path is tried first and wins.
    EXPECT_EQ(full("a.png"), inBundle("Published-iOS/a.png"));

    // A miss is not cached, so the name resolves once the file exists.
    EXPECT_EQ(full("late.png"), "late.png");
    addFile("late.png");
    EXPECT_EQ(full("late.png"), inBundle("late.png"));
}

TEST_F(CCFileUtilsTest, TheLookupTableRenamesAtVersionOneOnly) {
    const std::string table =
        "<plist version=\"1.0\"><dict>"
        "<key>metadata</key><dict><key>version</key><integer>%VERSION%</integer></dict>"
        "<key>filenames</key><dict><key>a.png</key><string>b.png</string>"
        "<key>blank.png</key><string></string></dict>"
        "</dict></plist>";
    // Replaces the nine characters of %VERSION% with the given text.
    auto withVersion = [&](const std::string& version) {
        std::string text = table;
        text.replace(text.find("%VERSION%"), 9, version);
        return text;
    };
    addFile("b.png");
    addFile("a.png");
    addFile("blank.png");

    // A version 2 table is not loaded, so a.png still resolves to itself.
    addFile("fileLookup-v2.plist", withVersion("2"));
    utils_->loadFilenameLookupDictionaryFromFile("fileLookup-v2.plist");
    EXPECT_EQ(full("a.png"), inBundle("a.png"));

    utils_->purgeCachedEntries();
    addFile("fileLookup.plist", withVersion("1"));
    utils_->loadFilenameLookupDictionaryFromFile("fileLookup.plist");
    EXPECT_EQ(utils_->getNewFilename("a.png"), "b.png");
    EXPECT_EQ(utils_->getNewFilename("blank.png"), "blank.png");  // an empty replacement is ignored
    EXPECT_EQ(full("a.png"), inBundle("b.png"));
    // Cached under the name as asked.
    utils_->setFilenameLookupDictionary(nullptr);
    EXPECT_EQ(full("a.png"), inBundle("b.png"));
    utils_->purgeCachedEntries();
    EXPECT_EQ(full("a.png"), inBundle("a.png"));

    // A table without metadata, a missing file, or a later version leaves the current table.
    utils_->loadFilenameLookupDictionaryFromFile("fileLookup.plist");
    addFile("no-metadata.plist", "<plist><dict><key>filenames</key><dict/></dict></plist>");
    utils_->loadFilenameLookupDictionaryFromFile("no-metadata.plist");
    utils_->loadFilenameLookupDictionaryFromFile("missing.plist");
    utils_->loadFilenameLookupDictionaryFromFile("fileLookup-v2.plist");
    EXPECT_EQ(utils_->getNewFilename("a.png"), "b.png");
}

TEST_F(CCFileUtilsTest, RelativeFilesKeepTheirFolder) {
    // The name replaces everything after the relative file's last slash; with no slash, the name
    // alone comes back.
    EXPECT_STREQ(utils_->fullPathFromRelativeFile("x.png", "dir/sub/y.plist"), "dir/sub/x.png");
    EXPECT_STREQ(utils_->fullPathFromRelativeFile("x.png", "y.plist"), "x.png");
    EXPECT_STREQ(utils_->fullPathFromRelativeFile("x.png", "/abs/y.plist"), "/abs/x.png");
}

TEST_F(CCFileUtilsTest, ExistenceIsAskedOfTheBundleForRelativePaths) {
    addFile("dir/file.txt");
    // A relative path is checked inside the bundle and an absolute one as it is; an empty path
    // does not exist.
    EXPECT_TRUE(utils_->isFileExist("dir/file.txt"));
    EXPECT_TRUE(utils_->isFileExist(inBundle("dir/file.txt")));
    EXPECT_FALSE(utils_->isFileExist("file.txt"));
    EXPECT_FALSE(utils_->isFileExist(""));
    EXPECT_TRUE(utils_->isAbsolutePath("/a"));
    EXPECT_FALSE(utils_->isAbsolutePath("a/b"));
    EXPECT_EQ(utils_->getFullPathForDirectoryAndFilename("dir/", "file.txt"), inBundle("dir/file.txt"));
    EXPECT_EQ(utils_->getFullPathForDirectoryAndFilename(inBundle("dir/"), "file.txt"), inBundle("dir/file.txt"));
    // A file missing from the directory gives an empty string, not the joined path.
    EXPECT_EQ(utils_->getFullPathForDirectoryAndFilename("dir/", "other.txt"), "");
}

TEST_F(CCFileUtilsTest, TheWritablePathIsTheUserDataFolder) {
    // Redirects the user folders, so the writable path lands under the test's own data home.
    engine::test::IsolatedUserFolders folders;
    const std::string writable = utils_->getWritablePath();
    EXPECT_EQ(writable, folders.dataHome() + "match-three/");
    struct stat info {};
    // The folder exists as a directory once its path has been returned.
    ASSERT_EQ(::stat(writable.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(CCFileUtilsTest, GetFileDataReadsRegularFilesOnly) {
    // size starts at 99 so that each read can be seen resetting it.
    unsigned long size = 99;
    bool isNull = false;
    addFile("data.bin", std::string("a\0b\nc", 5));
    EXPECT_EQ(readAll("data.bin", &size, &isNull), std::string("a\0b\nc", 5));
    EXPECT_EQ(size, 5u);

    // An empty file gives a non-null buffer of size 0, unlike a missing file, which gives null.
    addFile("empty.txt", "");
    EXPECT_EQ(readAll("empty.txt", &size, &isNull), "");
    EXPECT_FALSE(isNull);
    EXPECT_EQ(size, 0u);

    size = 99;
    readAll("missing.bin", &size, &isNull);
    EXPECT_TRUE(isNull);
    EXPECT_EQ(size, 0u);

    // A folder, a named pipe without a writer (opening it would wait for ever) and a device.
    ASSERT_EQ(::mkdir(inBundle("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(inBundle("pipe").c_str(), 0644), 0);
    // Each non-regular path gives null with size 0 rather than a read.
    for (const char* name : {"folder", "pipe", "/dev/zero", "/dev/null"}) {
        size = 99;
        readAll(name, &size, &isNull);
        EXPECT_TRUE(isNull) << name;
        EXPECT_EQ(size, 0u) << name;
    }
}

namespace {

// Writes a zip archive with minizip: each entry is (name, contents, deflated?).
struct ZipEntry {
    std::string name;
    std::string contents;
    bool deflated;
};

// APPEND_STATUS_CREATE writes a new archive. Method 0 with level 0 stores an entry uncompressed,
// and deflated entries use level 6. The ASSERTs need this function to return void, and each one
// returns from it on failure.
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      e.deflated ? Z_DEFLATED : 0, e.deflated ? 6 : 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, e.contents.data(), static_cast<unsigned>(e.contents.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// size starts at 99 so that a reset to 0 on failure is visible.
struct ZipRead {
    bool isNull;
    unsigned long size;
    std::string contents;
};

ZipRead readZip(CCFileUtils* utils, const std::string& zipPath, const char* name) {
    ZipRead r{true, 99, ""};
    unsigned char* data = utils->getFileDataFromZip(zipPath.c_str(), name, &r.size);
    r.isNull = data == nullptr;
    if (data) r.contents.assign(reinterpret_cast<char*>(data), r.size);
    delete[] data;
    return r;
}

// Rewrites the uncompressed size of the named entry in the archive's central directory.
void patchCentralDirectorySize(const std::string& path, const std::string& name, uint32_t size) {
    auto bytes = *engine::test::readTextFile(path);
    const std::string signature("PK\x01\x02", 4);
    // The search resumes past each signature, and records whose name differs are skipped.
    for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
        const auto nameLength =
            static_cast<unsigned char>(bytes[at + 28]) | (static_cast<unsigned char>(bytes[at + 29]) << 8);
        if (bytes.compare(at + 46, static_cast<size_t>(nameLength), name) != 0) continue;
        // The size is written low byte first; for example, 6000 is 0x1770, so the bytes are 0x70,
        // 0x17, 0, 0.
        for (int i = 0; i < 4; ++i) bytes[at + 24 + static_cast<size_t>(i)] = static_cast<char>(size >> (8 * i));
        ASSERT_TRUE(engine::test::writeTextFile(path, bytes));
        return;
    }
    FAIL() << "no central directory entry for " << name;
}

}  // namespace

TEST_F(CCFileUtilsTest, ZipEntriesAreReadByTheirExactName) {
    const std::string zip = bundle_.path() + "pack.zip";
    const std::string big(100000, 'q');
    // One deflated entry of 100,006 bytes, one stored entry in a subfolder, and one empty deflated
    // entry.
    writeZip(zip, {{"a.txt", "alpha " + big, true}, {"Dir/B.txt", "bravo", false}, {"empty", "", true}});

    EXPECT_EQ(readZip(utils_, zip, "a.txt").contents, "alpha " + big);
    const ZipRead stored = readZip(utils_, zip, "Dir/B.txt");
    EXPECT_EQ(stored.contents, "bravo");
    EXPECT_EQ(stored.size, 5u);
    const ZipRead empty = readZip(utils_, zip, "empty");
    EXPECT_FALSE(empty.isNull);
    EXPECT_EQ(empty.size, 0u);

    // Names are matched exactly, with case: A.txt and dir/B.txt both miss.
    for (const char* name : {"A.txt", "dir/B.txt", "missing"}) {
        const ZipRead r = readZip(utils_, zip, name);
        EXPECT_TRUE(r.isNull) << name;
        EXPECT_EQ(r.size, 0u) << name;
    }
    EXPECT_TRUE(readZip(utils_, bundle_.path() + "missing.zip", "a.txt").isNull);
    EXPECT_TRUE(readZip(utils_, "", "a.txt").isNull);
    unsigned long size = 99;
    // A null archive path or a null entry name gives null and sets size to 0.
    EXPECT_EQ(utils_->getFileDataFromZip(nullptr, "a.txt", &size), nullptr);
    EXPECT_EQ(utils_->getFileDataFromZip(zip.c_str(), nullptr, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(CCFileUtilsTest, ShortOrCorruptZipEntriesGiveNull) {
    const std::string zip = bundle_.path() + "pack.zip";
    const std::string text(5000, 'z');

    // Stored data with one byte changed: the CRC no longer matches.
    writeZip(zip, {{"stored.txt", text, false}});
    // The entry is stored, so its text appears verbatim in the archive and find() can locate the
    // byte to change.
    std::string bytes = *engine::test::readTextFile(zip);
    bytes[bytes.find(text) + 2500] = 'y';
    ASSERT_TRUE(engine::test::writeTextFile(zip, bytes));
    EXPECT_TRUE(readZip(utils_, zip, "stored.txt").isNull);

    // An entry that claims more bytes than it holds.
    writeZip(zip, {{"short.txt", text, false}});
    // 6000 is claimed while only 5000 bytes are stored.
    patchCentralDirectorySize(zip, "short.txt", 6000);
    EXPECT_TRUE(readZip(utils_, zip, "short.txt").isNull);

    // An entry that claims far more than its compressed data could hold is not allocated.
    writeZip(zip, {{"bomb.txt", text, true}});
    // 5000 repeated bytes deflate to a small payload, yet nearly 4 GiB is claimed.
    patchCentralDirectorySize(zip, "bomb.txt", 0xfffffff0u);
    EXPECT_TRUE(readZip(utils_, zip, "bomb.txt").isNull);
}

TEST_F(CCFileUtilsTest, StringsAndDictionariesReadWholeFilesThroughTheUtilities) {
    addFile("Published-iOS/notes.txt", "first line\nsecond");
    utils_->setSearchPaths({"Published-iOS"});
    // The read goes through the search paths, so notes.txt is found in Published-iOS.
    engine::CCString* text = engine::CCString::createWithContentsOfFile("notes.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getCString(), "first line\nsecond");
    EXPECT_EQ(engine::CCString::createWithContentsOfFile("missing.txt"), nullptr);
    EXPECT_EQ(engine::CCDictionary::createWithContentsOfFile("missing.plist"), nullptr);
    // A null path gives null rather than a read.
    EXPECT_EQ(engine::CCDictionary::createWithContentsOfFileRetained(nullptr), nullptr);
}
