// The loader library and the engine's loaders: registration, each loader's own property names
// and what it passes to its base, and a colour layer read from a file and drawn on the real driver.
#include "CCNodeLoaderLibrary.h"

#include "CCArray.h"
#include "CCBFile.h"
#include "CCConfiguration.h"
#include "CCControlButton.h"
#include "CCDirector.h"
#include "CCLabelBMFont.h"
#include "CCLabelTTF.h"
#include "CCLayerColor.h"
#include "CCLayerGradient.h"
#include "CCMenu.h"
#include "CCMenuItemImage.h"
#include "CCParticleSystemQuad.h"
#include "CCScale9Sprite.h"
#include "CCScene.h"
#include "CCScrollView.h"
#include "CCSprite.h"
#include "CCSpriteFrame.h"
#include "CCString.h"
#include "CCTexture2D.h"
#include "EngineTest.h"
#include "GLTestEnvironment.h"
#include "ReaderFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace engine::extension::test {
namespace {

using Type = CCBPropertyType;

// Returns the child at index in the order it was added, cast without a check; callers only ask for
// children the file built.
CCNode* childAt(CCNode* node, unsigned int index) {
    return static_cast<CCNode*>(node->getChildren()->objectAtIndex(index));
}

// Reads a fixture image whole, in binary, so that it can be written into the test's own folder
// under a new name.
std::vector<unsigned char> readFixture(const std::string& name) {
    std::ifstream in(std::string(ENGINE_RENDER_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string s = bytes.str();
    return std::vector<unsigned char>(s.begin(), s.end());
}

class CCNodeLoaderLibraryTest : public engine::test::EngineTest {};

// Lookup is by exact, case-sensitive name: "ccnode" misses although "CCNode" is registered, and a
// null name finds nothing.
TEST_F(CCNodeLoaderLibraryTest, DefaultLoadersAreFoundByExactName) {
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createWithDefaultLoaders();
    for (const char* name : {"CCNode", "CCLayer", "CCLayerColor", "CCLayerGradient", "CCSprite", "CCLabelBMFont",
                             "CCLabelTTF", "CCScale9Sprite", "CCScrollView", "CCBFile", "CCMenu", "CCMenuItemImage",
                             "CCControlButton", "CCParticleSystemQuad"}) {
        EXPECT_NE(library->getNodeLoader(name), nullptr) << name;
    }
    EXPECT_EQ(library->getNodeLoader("ccnode"), nullptr);
    EXPECT_EQ(library->getNodeLoader("NeverRegistered"), nullptr);
    EXPECT_EQ(library->getNodeLoader(nullptr), nullptr);
    drainPool();
}

// Registering a name already taken is ignored: the first loader stays and is the only one the
// library retains. Each loader starts at 1 from new, so first counts 2 and second stays at 1.
TEST_F(CCNodeLoaderLibraryTest, ATakenNameKeepsTheFirstLoaderAndHoldsNoReferenceToTheSecond) {
    CCNodeLoaderLibrary* library = new CCNodeLoaderLibrary();
    CCNodeLoader* first = new CCNodeLoader();
    CCNodeLoader* second = new CCNodeLoader();
    library->registerNodeLoader("Screen", first);
    library->registerNodeLoader("Screen", second);
    EXPECT_EQ(library->getNodeLoader("Screen"), first);
    EXPECT_EQ(first->retainCount(), 2u);
    EXPECT_EQ(second->retainCount(), 1u);
    // Releasing the library gives back its reference to first, leaving only the test's own.
    library->release();
    EXPECT_EQ(first->retainCount(), 1u);
    first->release();
    second->release();
}

class EngineLoadersTest : public ReaderTest {};

// Unit 1 makes contentSize a percentage of the container, so 100 x 100 percent of the 320 x 480
// window gives 320 x 480 points.
TEST_F(EngineLoadersTest, ColourLayerFromAFileDrawsRed) {
    SceneFileBuilder file;
    file.noSequences().node("CCLayerColor").noTimelines().props(4);
    file.prop(Type::Size, "contentSize").f(100).f(100).u(1);  // the whole window, in percent
    file.prop(Type::Color3, "color").byte(255).byte(0).byte(0);
    file.prop(Type::Byte, "opacity").byte(255);
    file.prop(Type::BlendFunc, "blendFunc").u(770).u(771);
    file.children(0);
    const std::string path = writeFile("Red.ccbi", file.bytes());

    CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::createWithDefaultLoaders());
    CCNode* layer = reader->readNodeGraphFromFile(path.c_str());
    reader->release();
    // The name "CCLayerColor" must pick a loader that makes that class, not a plain layer.
    ASSERT_NE(dynamic_cast<CCLayerColor*>(layer), nullptr);
    EXPECT_FLOAT_EQ(layer->getContentSize().width, 320);
    EXPECT_FLOAT_EQ(layer->getContentSize().height, 480);

    CCScene* scene = CCScene::create();
    scene->addChild(layer);
    director->runWithScene(scene);
    // One frame draws the scene before any pixel is read.
    runFrames(1);
    // At content scale 2 the 320 x 480 window is 640 x 960 pixels; the centre and points two
    // pixels in from the lower-left and upper-right corners must all be red, so the layer covers
    // the whole window.
    for (const auto& [x, y] : {std::pair{320, 480}, std::pair{2, 2}, std::pair{637, 957}}) {
        const auto pixel = engine::test::readPixel(x, y);
        EXPECT_TRUE(engine::test::pixelNear(pixel, {255, 0, 0, 255}))
            << "(" << x << ", " << y << ") is " << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]);
    }
    engine::test::saveScreenshot("ccb_red_layer");
}

// The gradient loader handles its own names (colours, opacities, vector), and anchorPoint and
// isTouchEnabled fall through to the loaders it builds on.
TEST_F(EngineLoadersTest, GradientLayerTakesItsNamesAndPassesTheRestToItsBase) {
    SceneFileBuilder file;
    file.noSequences().node("CCLayerGradient").noTimelines().props(7);
    file.prop(Type::Color3, "startColor").byte(10).byte(20).byte(30);
    file.prop(Type::Color3, "endColor").byte(40).byte(50).byte(60);
    file.prop(Type::Byte, "startOpacity").byte(100);
    file.prop(Type::Byte, "endOpacity").byte(200);
    file.prop(Type::Point, "vector").f(1).f(0);
    file.prop(Type::Point, "anchorPoint").f(0.5f).f(0.5f);
    file.prop(Type::Bool, "isTouchEnabled").b(true);
    file.children(0);
    auto* gradient = dynamic_cast<CCLayerGradient*>(read(file));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getStartColor().g, 20);
    EXPECT_EQ(gradient->getEndColor().b, 60);
    EXPECT_EQ(gradient->getStartOpacity(), 100);
    EXPECT_EQ(gradient->getEndOpacity(), 200);
    EXPECT_FLOAT_EQ(gradient->getVector().x, 1);
    EXPECT_FLOAT_EQ(gradient->getVector().y, 0);
    EXPECT_FLOAT_EQ(gradient->getAnchorPoint().x, 0.5f);
    EXPECT_TRUE(gradient->isTouchEnabled());
    // An empty log shows that every one of the seven properties found a loader that takes it.
    EXPECT_TRUE(log.messages().empty()) << log.joined();
}

// A frame given with an empty sheet name is read as a plain image path. "mirror" is no sprite
// property: it is reported by name and skipped, and the read goes on to the next node.
TEST_F(EngineLoadersTest, SpriteTakesFrameFlipColourAndOpacity) {
    const std::string image = writeFile("tile.jpg", readFixture("opaque.jpg"));
    SceneFileBuilder file;
    file.noSequences().node("CCNode").noTimelines().props(0).children(2);
    file.node("CCSprite").noTimelines().props(5);
    file.prop(Type::SpriteFrame, "displayFrame").s("").s(image);
    file.prop(Type::Flip, "flip").b(true).b(false);
    file.prop(Type::Color3, "color").byte(0).byte(128).byte(255);
    file.prop(Type::Byte, "opacity").byte(64);
    file.prop(Type::Flip, "mirror").b(true).b(true);
    file.children(0);
    // A frame that cannot be found leaves the sprite as it is.
    file.node("CCSprite").noTimelines().props(1).prop(Type::SpriteFrame, "displayFrame").s("").s("nothing.png");
    file.children(0);

    CCNode* root = read(file);
    ASSERT_NE(root, nullptr);
    auto* sprite = static_cast<CCSprite*>(childAt(root, 0));
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 4);  // 8 pixels at content scale 2
    EXPECT_TRUE(sprite->isFlipX());
    EXPECT_FALSE(sprite->isFlipY());
    EXPECT_EQ(sprite->getColor().g, 128);
    EXPECT_EQ(sprite->getOpacity(), 64);
    // The unknown property stops nothing: the second sprite below is still built.
    EXPECT_TRUE(log.contains("Unexpected property: 'mirror'!")) << log.joined();
    // The image file that is missing leaves this sprite with no texture and a width of 0.
    auto* plain = static_cast<CCSprite*>(childAt(root, 1));
    EXPECT_EQ(plain->getTexture(), nullptr);
    EXPECT_FLOAT_EQ(plain->getContentSize().width, 0);
}

// The property list maps the frame "star.png" to a 4 x 6 pixel region of sheet.jpg. Two sprites
// name it from the same sheet, and a third names a frame the sheet does not hold.
TEST_F(EngineLoadersTest, SpriteFramesComeFromASheetAddedOncePerRead) {
    writeFile("sheet.jpg", readFixture("opaque.jpg"));
    const std::string list =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>frames</key><dict><key>star.png</key><dict><key>frame</key><string>{{0,0},{4,6}}</string>"
        "<key>rotated</key><false/><key>offset</key><string>{0,0}</string>"
        "<key>sourceSize</key><string>{4,6}</string></dict></dict>"
        "<key>metadata</key><dict><key>format</key><integer>2</integer>"
        "<key>textureFileName</key><string>sheet.jpg</string></dict></dict></plist>\n";
    const std::string sheet = writeFile("sheet.plist", std::vector<unsigned char>(list.begin(), list.end()));

    SceneFileBuilder file;
    file.noSequences().node("CCNode").noTimelines().props(0).children(3);
    for (const char* frame : {"star.png", "star.png", "comet.png"}) {
        file.node("CCSprite").noTimelines().props(1).prop(Type::SpriteFrame, "displayFrame").s(sheet).s(frame);
        file.children(0);
    }
    const std::vector<unsigned char> bytes = file.bytes();
    CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::createWithDefaultLoaders());
    CCData* data = new CCData(bytes.data(), bytes.size());
    // Reads from bytes in memory with no owner, and passes the 320 x 480 container size in
    // directly.
    CCNode* root = reader->readNodeGraphFromData(data, nullptr, CCSize(320, 480));
    data->release();
    ASSERT_NE(root, nullptr);
    // The reader records the sheet path among those it loaded; the frame that is missing adds
    // nothing else.
    EXPECT_EQ(reader->getLoadedSpriteSheets(), std::set<std::string>{sheet});
    reader->release();
    for (unsigned int i = 0; i < 2; ++i) {
        auto* sprite = static_cast<CCSprite*>(childAt(root, i));
        ASSERT_NE(sprite->getTexture(), nullptr);
        EXPECT_FLOAT_EQ(sprite->getContentSize().height, 3);  // 6 pixels at content scale 2
    }
    // A name the sheet does not hold leaves the sprite without a frame.
    EXPECT_EQ(static_cast<CCSprite*>(childAt(root, 2))->getTexture(), nullptr);
}

// Variance types carry a value and then its variance. Color4Variance carries eight floats, the
// colour's r, g, b, a and then the variance's, so startColor is (1, 0.5, 0, 1) and its variance
// (0.25, 0, 0, 0).
TEST_F(EngineLoadersTest, ParticleSystemTakesItsParameters) {
    const std::string image = writeFile("spark.jpg", readFixture("opaque.jpg"));
    SceneFileBuilder file;
    file.noSequences().node("CCParticleSystemQuad").noTimelines().props(9);
    file.prop(Type::IntegerChoice, "emitterMode").i(1);
    file.prop(Type::Point, "posVar").f(3).f(4);
    file.prop(Type::Float, "emissionRate").f(25);
    file.prop(Type::Integer, "totalParticles").i(40);
    file.prop(Type::FloatVariance, "life").f(2).f(0.5f);
    file.prop(Type::FloatVariance, "endRadius").f(30).f(5);
    file.prop(Type::Color4Variance, "startColor").f(1).f(0.5f).f(0).f(1).f(0.25f).f(0).f(0).f(0);
    file.prop(Type::Texture, "texture").s(image);
    file.prop(Type::BlendFunc, "blendFunc").u(1).u(1);
    file.children(0);
    auto* system = dynamic_cast<CCParticleSystemQuad*>(read(file));
    ASSERT_NE(system, nullptr);
    show(system);
    EXPECT_EQ(system->getEmitterMode(), 1);
    EXPECT_FLOAT_EQ(system->getPosVar().y, 4);
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 25);
    EXPECT_EQ(system->getTotalParticles(), 40u);
    EXPECT_FLOAT_EQ(system->getLife(), 2);
    EXPECT_FLOAT_EQ(system->getLifeVar(), 0.5f);
    EXPECT_FLOAT_EQ(system->getEndRadius(), 30);
    EXPECT_FLOAT_EQ(system->getEndRadiusVar(), 5);
    EXPECT_FLOAT_EQ(system->getStartColor().g, 0.5f);
    EXPECT_FLOAT_EQ(system->getStartColorVar().r, 0.25f);
    EXPECT_EQ(system->getBlendFunc().src, 1u);
    ASSERT_NE(system->getTexture(), nullptr);
    // The texture's size is in points as well: the 8-pixel image is 4 points wide at scale 2.
    EXPECT_FLOAT_EQ(system->getTexture()->getContentSize().width, 4);
    EXPECT_TRUE(log.messages().empty()) << log.joined();
}

// The font file has a single glyph, character 65 ('A'), 4 x 4 pixels on page glyphs.jpg. Every
// glyph of "AAA" is found, so the label has a width.
TEST_F(EngineLoadersTest, BitmapFontLabelTakesItsFontAndText) {
    writeFile("glyphs.jpg", readFixture("opaque.jpg"));
    const std::string font =
        "info face=\"Tiny\" size=8\n"
        "common lineHeight=8 base=6 scaleW=8 scaleH=8 pages=1\n"
        "page id=0 file=\"glyphs.jpg\"\n"
        "chars count=1\n"
        "char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=4 page=0\n";
    const std::string fontPath = writeFile("tiny.fnt", std::vector<unsigned char>(font.begin(), font.end()));

    SceneFileBuilder file;
    file.noSequences().node("CCLabelBMFont").noTimelines().props(5);
    file.prop(Type::FontFile, "fntFile").s(fontPath);
    file.prop(Type::Text, "string").s("AAA");
    file.prop(Type::Color3, "color").byte(0).byte(255).byte(0);
    file.prop(Type::Byte, "opacity").byte(128);
    file.prop(Type::BlendFunc, "blendFunc").u(1).u(771);
    file.children(0);
    auto* label = dynamic_cast<CCLabelBMFont*>(read(file));
    ASSERT_NE(label, nullptr);
    show(label);
    // The label reports its font path as the file gave it.
    EXPECT_EQ(std::string(label->getFntFile()), fontPath);
    EXPECT_STREQ(label->getString(), "AAA");
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_EQ(label->getColor().g, 255);
    EXPECT_EQ(label->getOpacity(), 128);
    EXPECT_EQ(label->getBlendFunc().src, 1u);
    EXPECT_TRUE(log.messages().empty()) << log.joined();
}

// Alignment choices map onto the enumerations: horizontal 1 reads as centre and vertical 2 as
// bottom. Dimensions in percent resolve against 320 x 480, so 50 x 100 percent gives 160 x 480
// points.
TEST_F(EngineLoadersTest, SystemFontLabelTakesItsTextSettings) {
    SceneFileBuilder file;
    file.noSequences().node("CCLabelTTF").noTimelines().props(7);
    file.prop(Type::FontName, "fontName").s("Helvetica");
    file.prop(Type::ScaledFloat, "fontSize").f(24).u(1);
    file.prop(Type::IntegerChoice, "horizontalAlignment").i(1);
    file.prop(Type::IntegerChoice, "verticalAlignment").i(2);
    file.prop(Type::Size, "dimensions").f(50).f(100).u(1);  // percent of the 320 x 480 container
    file.prop(Type::Text, "string").s("Score");
    file.prop(Type::Color3, "color").byte(255).byte(255).byte(0);
    file.children(0);
    auto* label = dynamic_cast<CCLabelTTF*>(read(file));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(label->getFontSize(), 24);
    EXPECT_EQ(label->getHorizontalAlignment(), kCCTextAlignmentCenter);
    EXPECT_EQ(label->getVerticalAlignment(), kCCVerticalTextAlignmentBottom);
    EXPECT_FLOAT_EQ(label->getDimensions().width, 160);
    EXPECT_FLOAT_EQ(label->getDimensions().height, 480);
    EXPECT_STREQ(label->getString(), "Score");
    EXPECT_EQ(label->getColor().b, 0);
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_TRUE(log.messages().empty()) << log.joined();
}

// An alignment outside its enumeration (a damaged or foreign file) is refused with a warning that
// names it; the label keeps its own, and the rest of the node is read as usual.
TEST_F(EngineLoadersTest, SystemFontLabelRefusesAnAlignmentOutsideItsValues) {
    // The alignments a label has without any file: each refused value must leave these in place.
    CCLabelTTF* fresh = CCLabelTTF::create();
    const CCTextAlignment horizontal = fresh->getHorizontalAlignment();
    const CCVerticalTextAlignment vertical = fresh->getVerticalAlignment();
    struct Case {
        const char* property;
        int value;
    } cases[] = {
        {"horizontalAlignment", -384}, {"horizontalAlignment", 3}, {"horizontalAlignment", INT32_MIN},
        {"verticalAlignment", -1},     {"verticalAlignment", 3},   {"verticalAlignment", INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
        // The log is cleared before each case, so the count of one warning covers this read only.
        log.clear();
        SceneFileBuilder file;
        file.noSequences().node("CCLabelTTF").noTimelines().props(2);
        file.prop(Type::IntegerChoice, c.property).i(c.value);
        file.prop(Type::Text, "string").s("Score");
        file.children(0);
        auto* label = dynamic_cast<CCLabelTTF*>(read(file));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getHorizontalAlignment(), horizontal);
        EXPECT_EQ(label->getVerticalAlignment(), vertical);
        EXPECT_STREQ(label->getString(), "Score");
        // Exactly one warning, for the alignment; "string" is read with no complaint.
        ASSERT_EQ(log.messages().size(), 1u) << log.joined();
        EXPECT_NE(log.messages()[0].find(std::string("\"") + c.property + "\" value " + std::to_string(c.value)),
                  std::string::npos)
            << log.messages()[0];
        EXPECT_NE(log.messages()[0].find("keeps its alignment"), std::string::npos) << log.messages()[0];
    }
}

// Dimensions whose pixels no texture can hold (a damaged or foreign file: past GL's largest side,
// past int, infinite or not a number, or one pixel past the largest side) are refused with a
// warning that names them; the label keeps its own (none) and still shows its text. The largest
// side itself, and sides of zero or less (which bound nothing), are taken.
TEST_F(EngineLoadersTest, SystemFontLabelRefusesDimensionsNoTextureHolds) {
    // The largest texture side is in pixels; divided by the content scale it becomes points. At
    // 16384 pixels and scale 2 that is 8192 points.
    const int largest = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GT(largest, 0);
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const float side = static_cast<float>(largest) / scale;  // the largest side, in points
    const float inf = std::numeric_limits<float>::infinity();
    // Width and height go through the same check. 2147483648 is 2^31, one past the largest int;
    // side + 1 / scale is a single pixel past the largest side. Sides of zero or less bound
    // nothing and are taken as they are.
    struct Case {
        float width, height;
        int type;  // 0 absolute points, 1 percent of the 320 x 480 container
        bool taken;
    } cases[] = {
        {2147483648.f, 10.f, 0, false},
        {10.f, 1e10f, 0, false},
        {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), 0, false},
        {inf, 0.f, 0, false},
        {0.f, std::nanf(""), 0, false},
        {side * 2.f, 10.f, 0, false},
        {10.f, side + 1.f / scale, 0, false},  // one pixel past the largest side
        {1e9f, 50.f, 1, false},                // a billion percent of the container
        {side, 10.f, 0, true},
        {-1e30f, -inf, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " type " + std::to_string(c.type));
        log.clear();
        SceneFileBuilder file;
        file.noSequences().node("CCLabelTTF").noTimelines().props(2);
        file.prop(Type::Size, "dimensions").f(c.width).f(c.height).u(c.type);
        file.prop(Type::Text, "string").s("Score");
        file.children(0);
        auto* label = dynamic_cast<CCLabelTTF*>(read(file));
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->getString(), "Score");
        // A taken size sets the dimensions and logs nothing.
        if (c.taken) {
            EXPECT_FALSE(label->getDimensions().equals(CCSizeZero));
            EXPECT_TRUE(log.messages().empty()) << log.joined();
            continue;
        }
        // A refused size leaves the dimensions at zero, the label's own, and the label still sizes
        // itself from its text.
        EXPECT_TRUE(label->getDimensions().equals(CCSizeZero));
        EXPECT_GT(label->getContentSize().width, 0);
        ASSERT_EQ(log.messages().size(), 1u) << log.joined();
        EXPECT_NE(log.messages()[0].find("the \"dimensions\""), std::string::npos) << log.messages()[0];
        EXPECT_NE(log.messages()[0].find("the label keeps its dimensions"), std::string::npos) << log.messages()[0];
    }
}

// A font size whose glyphs no texture can hold (a damaged or foreign file: pixels past GL's
// largest side, of either sign, past int, infinite or not a number) is refused with a warning that
// names it, for a label's size and a button's title size alike; the node keeps its own size and
// still shows its text. The largest side itself is taken, to its last pixel (a fraction above it
// is truncated to it), and so is a small negative size (which draws nothing, as ever); one pixel
// past it is refused. Taken at the largest side, "Score" is measured as a picture taller than any
// texture and refused before it is drawn, with a warning of its own.
TEST_F(EngineLoadersTest, FontSizesNoTextureHoldsAreRefused) {
    const int largest = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GT(largest, 0);
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const float side = static_cast<float>(largest) / scale;  // the largest side, in points
    // At scale 2 one pixel is half a point.
    const float pixel = 1.f / scale;                         // one pixel, in points
    const float inf = std::numeric_limits<float>::infinity();
    // A table per node type, holding its property names, its warning text and functions that make
    // the node and read its size and text, so that one set of cases runs against both the label
    // and the button. The button's "|1" names its Normal state, the one that is read back.
    struct Node {
        const char* type;
        const char* sizeProperty;
        Type textType;
        const char* textProperty;
        const char* keeps;
        CCNode* (*create)();
        float (*size)(CCNode*);
        const char* (*text)(CCNode*);
    } nodes[] = {
        {"CCLabelTTF", "fontSize", Type::Text, "string", "the label keeps its font size",
         []() -> CCNode* { return CCLabelTTF::create(); },
         [](CCNode* node) { return static_cast<CCLabelTTF*>(node)->getFontSize(); },
         [](CCNode* node) { return static_cast<CCLabelTTF*>(node)->getString(); }},
        {"CCControlButton", "titleTTFSize|1", Type::String, "title|1", "the button keeps its title size",
         []() -> CCNode* { return CCControlButton::create(); },
         [](CCNode* node) {
             return static_cast<CCControlButton*>(node)->getTitleTTFSizeForState(CCControlState::Normal);
         },
         [](CCNode* node) {
             return static_cast<CCControlButton*>(node)->getTitleForState(CCControlState::Normal)->getCString();
         }},
    };
    // side + pixel / 2 is half a pixel over the largest side; truncated it lands exactly on the
    // largest side, so it is taken. With "Score" the picture is then too tall and is refused,
    // while with "" there is no picture to refuse.
    struct Case {
        float size;
        bool taken;
        const char* text;
        bool pictureRefused;  // taken, but the text's picture is larger than any texture
    } cases[] = {
        {1e10f, false, "Score", false},
        {-1e10f, false, "Score", false},
        {3e38f, false, "Score", false},
        {2147483648.f, false, "Score", false},
        {inf, false, "Score", false},
        {-inf, false, "Score", false},
        {std::nanf(""), false, "Score", false},
        {side * 2.f, false, "Score", false},
        {-side * 2.f, false, "Score", false},
        {side + pixel, false, "Score", false},
        {-(side + pixel), false, "Score", false},
        {side + pixel / 2.f, true, "Score", true},
        {side, true, "Score", true},
        {side, true, "", false},
        {24.f, true, "Score", false},
        {-5.f, true, "Score", false},
    };
    for (const Node& n : nodes) {
        // The size of a node built without a file, which each refused read must leave in place.
        const float ownSize = n.size(n.create());  // what a node made without a file has
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(n.sizeProperty) + " " + std::to_string(c.size));
            log.clear();
            SceneFileBuilder file;
            file.noSequences().node(n.type).noTimelines().props(2);
            file.prop(n.textType, n.textProperty).s(c.text);
            file.prop(Type::ScaledFloat, n.sizeProperty).f(c.size).u(0);
            file.children(0);
            CCNode* node = read(file);
            ASSERT_NE(node, nullptr);
            EXPECT_STREQ(n.text(node), c.text);
            const std::string warning = std::string("the \"") + n.sizeProperty + "\"";
            if (c.taken) {
                // Exact equality: a taken size is stored unchanged, including its fraction above
                // the largest side.
                EXPECT_EQ(n.size(node), c.size);
                EXPECT_FALSE(log.contains(warning)) << log.joined();
                // The picture's own warning, which names the largest side in pixels, appears only
                // in the cases that expect it.
                EXPECT_EQ(log.contains("picture; the largest side allowed is " + std::to_string(largest)),
                          c.pictureRefused)
                    << log.joined();
                continue;
            }
            // A refused size leaves the node's own size, and the text still gives the node a
            // width.
            EXPECT_EQ(n.size(node), ownSize);
            EXPECT_GT(node->getContentSize().width, 0);
            ASSERT_EQ(log.messages().size(), 1u) << log.joined();
            EXPECT_NE(log.messages()[0].find(warning), std::string::npos) << log.messages()[0];
            EXPECT_NE(log.messages()[0].find(n.keeps), std::string::npos) << log.messages()[0];
        }
    }
}

// "preferedSize" is spelled as the file spells it. The content size comes out 100 x 50 although
// contentSize 10 x 10 is read after it, so the preferred size wins.
TEST_F(EngineLoadersTest, NineSliceSpriteSizeComesFromThePreferredSizeOnly) {
    const std::string image = writeFile("panel.jpg", readFixture("opaque.jpg"));
    SceneFileBuilder file;
    file.noSequences().node("CCScale9Sprite").noTimelines().props(7);
    file.prop(Type::SpriteFrame, "spriteFrame").s("").s(image);
    file.prop(Type::Float, "insetLeft").f(2);
    file.prop(Type::Float, "insetRight").f(3);
    file.prop(Type::Size, "preferedSize").f(100).f(50).u(0);
    file.prop(Type::Size, "contentSize").f(10).f(10).u(0);
    file.prop(Type::Color3, "color").byte(9).byte(8).byte(7);
    file.prop(Type::BlendFunc, "blendFunc").u(1).u(771);
    file.children(0);
    auto* sprite = dynamic_cast<CCScale9Sprite*>(read(file));
    ASSERT_NE(sprite, nullptr);
    show(sprite);
    EXPECT_FLOAT_EQ(sprite->getPreferredSize().width, 100);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 100);
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 50);
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 2);
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 3);
    EXPECT_FLOAT_EQ(sprite->getOriginalSize().width, 4);  // 8 pixels at content scale 2
    EXPECT_EQ(sprite->getColor().r, 9);
    EXPECT_TRUE(log.messages().empty()) << log.joined();
}

// The nested file's root, 400 x 300 points, becomes the scrolled container, and the view's own
// contentSize sets the 200 x 100 viewport. Direction 1 reads as vertical.
TEST_F(EngineLoadersTest, ScrollViewScrollsTheRootOfItsNestedFile) {
    SceneFileBuilder content;
    content.noSequences().node("CCNode").noTimelines().props(1).prop(Type::Size, "contentSize").f(400).f(300).u(0);
    content.children(0);
    const std::string contentPath = writeFile("List.ccbi", content.bytes());

    SceneFileBuilder file;
    file.noSequences().node("CCScrollView").noTimelines().props(6);
    file.prop(Type::Size, "contentSize").f(200).f(100).u(0);
    file.prop(Type::SceneFile, "container").s(contentPath);
    file.prop(Type::IntegerChoice, "direction").i(1);
    file.prop(Type::Bool, "clipsToBounds").b(false);
    file.prop(Type::Bool, "bounces").b(false);
    file.prop(Type::Float, "scale").f(0.5f);
    file.children(0);
    auto* view = dynamic_cast<CCScrollView*>(read(file));
    ASSERT_NE(view, nullptr) << log.joined();
    ASSERT_NE(view->getContainer(), nullptr);
    EXPECT_FLOAT_EQ(view->getContainer()->getContentSize().width, 400);
    EXPECT_FLOAT_EQ(view->getViewSize().width, 200);
    EXPECT_FLOAT_EQ(view->getViewSize().height, 100);
    EXPECT_EQ(view->getDirection(), CCScrollViewDirection::Vertical);
    EXPECT_FALSE(view->isClippingToBounds());
    EXPECT_FALSE(view->isBounceable());
    // The single "scale" property sets both axes.
    EXPECT_FLOAT_EQ(view->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(view->getScaleY(), 0.5f);
    // The bounce insets follow the container: below its lowest offset, (100 - 300) high.
    EXPECT_LT(view->getMinInset().y, -200);
    EXPECT_TRUE(log.messages().empty()) << log.joined();
}

// The number after "|" picks the state: 1 Normal, 2 Highlighted, 3 Disabled, as the checks below
// read them. State 4 does not exist and is reported as unexpected. "ccControl" binds the owner's
// "onButton" to event mask 32.
TEST_F(EngineLoadersTest, ControlButtonSetsEachStateOnItsOwnAndBindsItsCallback) {
    SceneFileBuilder file;
    file.noSequences().node("CCControlButton").noTimelines().props(9);
    file.prop(Type::String, "title|1").s("Play");
    file.prop(Type::String, "title|3").s("Locked");
    file.prop(Type::Color3, "titleColor|1").byte(255).byte(255).byte(255);
    file.prop(Type::Color3, "titleColor|2").byte(255).byte(0).byte(0);
    file.prop(Type::ScaledFloat, "titleTTFSize|1").f(18).u(0);
    file.prop(Type::Bool, "zoomOnTouchDown").b(false);
    file.prop(Type::Point, "labelAnchorPoint").f(0.5f).f(0.25f);
    file.prop(Type::ControlCallback, "ccControl").s("onButton").u(2).u(32);
    file.prop(Type::Color3, "titleColor|4").byte(1).byte(2).byte(3);  // no such state
    file.children(0);

    TestOwner* owner = new TestOwner();
    auto* button = dynamic_cast<CCControlButton*>(read(file, owner));
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->getTitleForState(CCControlState::Normal)->getCString(), "Play");
    EXPECT_STREQ(button->getTitleForState(CCControlState::Disabled)->getCString(), "Locked");
    // Highlighted took red from "|2" while Normal kept the white of "|1": each state is set on its
    // own.
    EXPECT_EQ(button->getTitleColorForState(CCControlState::Highlighted).g, 0);
    EXPECT_EQ(button->getTitleColorForState(CCControlState::Normal).g, 255);
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(CCControlState::Normal), 18);
    EXPECT_FALSE(button->getZoomOnTouchDown());
    EXPECT_FLOAT_EQ(button->getLabelAnchorPoint().y, 0.25f);
    EXPECT_TRUE(log.contains("Unexpected property: 'titleColor|4'!")) << log.joined();
    // Sending the bound event runs the owner's callback, which records the event mask it was
    // called with.
    button->sendActionsForControlEvents(32);
    EXPECT_EQ(owner->lastEvents, 32u);
    owner->release();
}

// Both items bind the owner's "onPlay", and the second is also disabled.
TEST_F(EngineLoadersTest, MenuItemCallsItsOwnersResolvedCallback) {
    SceneFileBuilder file;
    file.noSequences().node("CCMenu").noTimelines().props(1).prop(Type::Bool, "isTouchEnabled").b(false);
    file.children(2);
    file.node("CCMenuItemImage").noTimelines().props(1).prop(Type::MenuCallback, "block").s("onPlay").u(2);
    file.children(0);
    file.node("CCMenuItemImage").noTimelines().props(2);
    file.prop(Type::MenuCallback, "block").s("onPlay").u(2);
    file.prop(Type::Bool, "isEnabled").b(false);
    file.children(0);

    TestOwner* owner = new TestOwner();
    auto* menu = dynamic_cast<CCMenu*>(read(file, owner));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isTouchEnabled());
    auto* item = dynamic_cast<CCMenuItemImage*>(childAt(menu, 0));
    ASSERT_NE(item, nullptr);
    // Activating the enabled item calls "onPlay" once.
    item->activate();
    EXPECT_EQ(owner->plays, 1);
    auto* disabled = static_cast<CCMenuItemImage*>(childAt(menu, 1));
    EXPECT_FALSE(disabled->isEnabled());
    // A disabled item's activation does not reach the callback, so the count stays at 1.
    disabled->activate();
    EXPECT_EQ(owner->plays, 1);
    owner->release();
}

}  // namespace
}  // namespace engine::extension::test
