// The built bundle as the game reaches it: with the search path "Published-iOS/" and the lookup
// table "fileLookup.plist" loaded, every resource name the game uses resolves through the file
// utilities to a readable file, and the sprite sheets and particle definitions load with the
// engine's property-list reader.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "CCString.h"
#include "EngineTest.h"
#include "HostFiles.h"

using engine::CCDictionary;
using engine::CCFileUtils;

namespace {

// Empty lines are skipped, so a blank line or trailing newline in a list file never becomes a name
// "" to resolve; an unreadable file gives an empty vector, which the callers' size assertions then
// reject.
std::vector<std::string> readLines(const char* path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

class BundleResolutionTest : public engine::test::EngineTest {
protected:
    // Purging before sharedFileUtils gives each test a fresh instance, so no search path or lookup
    // table carries over from an earlier test. The bundle directory is set before that instance is
    // made.
    void SetUp() override {
        EngineTest::SetUp();
        engine::host::setBundleDirectory(CONTENT_BUNDLE_DIR);
        CCFileUtils::purgeFileUtils();
        utils_ = CCFileUtils::sharedFileUtils();
        utils_->setSearchPaths({"Published-iOS/"});
        utils_->loadFilenameLookupDictionaryFromFile("fileLookup.plist");
    }
    // Undoes SetUp in reverse order so later tests see neither this bundle nor this file utilities
    // instance.
    void TearDown() override {
        CCFileUtils::purgeFileUtils();
        engine::host::setBundleDirectory("");
        EngineTest::TearDown();
    }

    // The full path of a name, which must lie in the bundle's Published-iOS folder.
    std::string resolve(const std::string& name) {
        std::string path = utils_->fullPathForFilename(name.c_str());
        // Fails for a name found outside the Published-iOS folder or mapped by the lookup table to
        // another file name. EXPECT rather than ASSERT lets the caller go on with the path and
        // report further names.
        EXPECT_NE(path.find("/Published-iOS/" + name), std::string::npos) << name << " resolved to " << path;
        return path;
    }

    CCFileUtils* utils_ = nullptr;
};

}  // namespace

TEST_F(BundleResolutionTest, EveryNameTheGameUsesResolvesToAReadableFile) {
    std::vector<std::string> names = readLines(CONTENT_REQUIRED_NAMES);
    // Guards against a missing or cut list passing by checking nothing.
    ASSERT_GT(names.size(), 50u);
    for (const std::string& name : names) {
        std::string path = resolve(name);
        unsigned long size = 0;
        // The buffer comes from new[], hence the delete[] below; size receives its byte count.
        unsigned char* data = utils_->getFileData(path.c_str(), "rb", &size);
        EXPECT_NE(data, nullptr) << name;
        EXPECT_GT(size, 0u) << name;
        delete[] data;
    }
}

TEST_F(BundleResolutionTest, SpriteSheetsLoadWithTheirFramesAndTextures) {
    // Lines "sheet frame" of the frames the game asks for by name.
    std::map<std::string, std::set<std::string>> wanted;
    // Each line is split at whitespace into sheet and frame. The map groups frames by sheet so
    // each sheet is read once, and the set drops repeated frames.
    for (const std::string& line : readLines(CONTENT_REQUIRED_FRAMES)) {
        std::istringstream in(line);
        std::string sheet, frame;
        in >> sheet >> frame;
        wanted[sheet].insert(frame);
    }
    ASSERT_FALSE(wanted.empty());
    for (const auto& [sheet, frames] : wanted) {
        CCDictionary* dict = CCDictionary::createWithContentsOfFile(resolve(sheet).c_str());
        ASSERT_NE(dict, nullptr) << sheet;
        auto* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey("metadata"));
        ASSERT_NE(metadata, nullptr) << sheet;
        // Only format 2 sheets are accepted, and every wanted frame must be unrotated.
        EXPECT_EQ(metadata->valueForKey("format")->intValue(), 2) << sheet;
        // The texture name is taken relative to the sheet's own path, then resolved again through
        // the search path.
        const char* texture =
            utils_->fullPathFromRelativeFile(metadata->valueForKey("textureFileName")->getCString(), sheet.c_str());
        EXPECT_TRUE(utils_->isFileExist(utils_->fullPathForFilename(texture))) << sheet << ": " << texture;
        auto* listed = dynamic_cast<CCDictionary*>(dict->objectForKey("frames"));
        ASSERT_NE(listed, nullptr) << sheet;
        for (const std::string& frame : frames) {
            auto* entry = dynamic_cast<CCDictionary*>(listed->objectForKey(frame));
            ASSERT_NE(entry, nullptr) << sheet << ": " << frame;
            EXPECT_STRNE(entry->valueForKey("frame")->getCString(), "") << sheet << ": " << frame;
            EXPECT_FALSE(entry->valueForKey("rotated")->boolValue()) << sheet << ": " << frame;
        }
        // Releases the autoreleased dictionaries of this sheet before the next one is loaded.
        drainPool();
    }
}

TEST_F(BundleResolutionTest, ParticleDefinitionsLoadWithTexturesBesideThem) {
    for (const char* effect : {"pop", "bzbase", "ht", "addone", "shengyukuang", "twinkle", "shanliang"}) {
        std::string name = std::string("share/particle/") + effect + ".plist";
        CCDictionary* dict = CCDictionary::createWithContentsOfFile(resolve(name).c_str());
        ASSERT_NE(dict, nullptr) << name;
        EXPECT_GT(dict->valueForKey("maxParticles")->intValue(), 0) << name;
        EXPECT_GT(dict->valueForKey("particleLifespan")->floatValue(), 0.0f) << name;
        // The texture name is relative to the definition's folder, so it is prefixed with that
        // folder before lookup.
        std::string texture = std::string("share/particle/") + dict->valueForKey("textureFileName")->getCString();
        EXPECT_TRUE(utils_->isFileExist(utils_->fullPathForFilename(texture.c_str()))) << texture;
        drainPool();
    }
}
