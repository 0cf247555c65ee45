// Layers and scenes in a running engine world: colour and gradient layers drawn on the real driver
// and read back pixel by pixel, the corner arithmetic, and touch registration by mode and priority
// with a touch at a known window pixel reaching the layer at the right point.
#include "CCLayer.h"

#include "CCDirector.h"
#include "CCLayerColor.h"
#include "CCLayerGradient.h"
#include "CCNodeRGBA.h"
#include "CCScene.h"
#include "CCSet.h"
#include "CCTouch.h"
#include "EngineWorld.h"
#include "GLTestEnvironment.h"
#include "HostGLSurface.h"
#include "LinuxGLView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using Pixel = std::array<uint8_t, 4>;

class LayerTest : public test::EngineWorld {};

// A scene built of overlapping layers, drawn by the director's frame: a black background, a red
// half-transparent square over a blue band, and a white-to-black gradient strip.
TEST_F(LayerTest, OverlappingColourAndGradientLayersDrawWhereTheyShould) {
    CCScene* scene = CCScene::create();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->getContentSize().equals(CCSize(320, 480)));

    scene->addChild(CCLayerColor::createWithColor(ccc4(0, 0, 0, 255)));
    CCLayerColor* band = CCLayerColor::createWithColorAndSize(ccc4(0, 0, 255, 255), 320, 100);
    band->setPosition(CCPoint(0, 100));
    scene->addChild(band);
    // Straight alpha over blue: (128, 0, 127) within rounding.
    CCLayerColor* square = CCLayerColor::createWithColorAndSize(ccc4(255, 0, 0, 128), 100, 100);
    square->setPosition(CCPoint(50, 150));
    scene->addChild(square);
    // White at the top, black at the bottom, over the top 100 points.
    CCLayerGradient* gradient = CCLayerGradient::create(ccc4(255, 255, 255, 255), ccc4(0, 0, 0, 255));
    gradient->setContentSize(CCSize(320, 100));
    gradient->setPosition(CCPoint(0, 380));
    scene->addChild(gradient);

    director->runWithScene(scene);
    runFrames(1);

    // Points to pixels: times 2, origin at the bottom left.
    struct Probe {
        int x, y;
        Pixel expected;
        int tolerance;
    } probes[] = {
        {20, 20, {0, 0, 0, 255}, 1},          // background only
        {20, 250, {0, 0, 255, 255}, 1},       // the band
        {200, 350, {128, 0, 127, 191}, 2},    // the square over the band (alpha blends too)
        {200, 450, {128, 0, 0, 191}, 2},      // the square over the background
        {400, 350, {0, 0, 255, 255}, 1},      // the band right of the square
        {400, 450, {0, 0, 0, 255}, 1},        // right of the square, above the band
        {320, 958, {255, 255, 255, 255}, 4},  // the gradient's top row
        {320, 762, {0, 0, 0, 255}, 4},        // its bottom row
        {320, 860, {128, 128, 128, 255}, 4},  // half way
    };
    for (const Probe& p : probes) {
        const Pixel actual = test::readPixel(p.x, p.y);
        EXPECT_TRUE(test::pixelNear(actual, p.expected, p.tolerance))
            << "pixel (" << p.x << ", " << p.y << ") is " << int(actual[0]) << "," << int(actual[1]) << ","
            << int(actual[2]) << "," << int(actual[3]);
    }
    test::saveScreenshot("layers");
}

TEST_F(LayerTest, ANewLayerCoversTheWindowAndWaitsForTouches) {
    CCLayer* layer = CCLayer::create();
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_EQ(layer->getTouchMode(), kCCTouchesAllAtOnce);
    EXPECT_EQ(layer->getTouchPriority(), 0);
    EXPECT_TRUE(layer->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(layer->getContentSize().equals(CCSize(320, 480)));
    EXPECT_TRUE(layer->ccTouchBegan(nullptr, nullptr));
}

TEST_F(LayerTest, ColourLayerCornersFollowItsSizeColourAndOwnOpacity) {
    CCLayerColor* layer = CCLayerColor::createWithColorAndSize(ccc4(255, 0, 0, 128), 100, 50);
    const ccVertex2F* v = layer->getSquareVertices();
    const float expected[4][2] = {{0, 0}, {100, 0}, {0, 50}, {100, 50}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]);
        EXPECT_EQ(v[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(layer->getSquareColors()[i].r, 1.0f);
        EXPECT_FLOAT_EQ(layer->getSquareColors()[i].g, 0.0f);
        EXPECT_FLOAT_EQ(layer->getSquareColors()[i].a, 128 / 255.0f);
    }
    EXPECT_EQ(layer->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));

    // A cascade from a parent changes the displayed opacity but not the corners...
    layer->setCascadeOpacityEnabled(true);
    layer->updateDisplayedOpacity(0);
    EXPECT_EQ(layer->getDisplayedOpacity(), 0);
    EXPECT_FLOAT_EQ(layer->getSquareColors()[0].a, 128 / 255.0f);
    // ...the layer's own setter recomputes them.
    layer->setOpacity(255);
    EXPECT_FLOAT_EQ(layer->getSquareColors()[3].a, 1.0f);
}

TEST_F(LayerTest, GradientCornersBlendAlongTheVector) {
    // Downwards, opaque to transparent: the top corners (third and fourth) get the start.
    CCLayerGradient* down = CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 0));
    const ccColor4F* c = down->getSquareColors();
    EXPECT_NEAR(c[0].a, 0.0f, 1e-6);
    EXPECT_NEAR(c[1].a, 0.0f, 1e-6);
    EXPECT_NEAR(c[2].a, 1.0f, 1e-6);
    EXPECT_NEAR(c[3].a, 1.0f, 1e-6);
    EXPECT_NEAR(c[2].r, 1.0f, 1e-6);
    EXPECT_NEAR(c[0].b, 1.0f, 1e-6);
    EXPECT_EQ(down->getOpacity(), 255);

    // A zero vector leaves the flat start colour.
    down->setVector(CCPoint(0, 0));
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(down->getSquareColors()[i].r, 1.0f);
        EXPECT_FLOAT_EQ(down->getSquareColors()[i].a, 1.0f);
    }

    // Sideways to the right without compression: the left corners keep part of the end colour.
    down->setVector(CCPoint(1, 0));
    down->setCompressedInterpolation(false);
    const float c2 = 2.828427f;
    EXPECT_NEAR(down->getSquareColors()[0].a, (1.4142135f + 1) / c2, 1e-6);
    EXPECT_NEAR(down->getSquareColors()[1].a, (1.4142135f - 1) / c2, 1e-6);
}

// Records what each touch operation receives, in the order it comes.
class RecordingLayer : public CCLayer {
public:
    static RecordingLayer* make(std::vector<std::string>* log, const std::string& name, bool claim = true) {
        auto* layer = new RecordingLayer();
        layer->init();
        layer->autorelease();
        layer->m_log = log;
        layer->m_name = name;
        layer->m_claim = claim;
        return layer;
    }
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        lastLocation = touch->getLocation();
        m_log->push_back(m_name + ".began");
        return m_claim;
    }
    void ccTouchEnded(CCTouch* touch, CCEvent*) override {
        lastLocation = touch->getLocation();
        m_log->push_back(m_name + ".ended");
    }
    void ccTouchCancelled(CCTouch*, CCEvent*) override { m_log->push_back(m_name + ".cancelled"); }
    void ccTouchesBegan(CCSet* touches, CCEvent*) override {
        lastLocation = static_cast<CCTouch*>(touches->anyObject())->getLocation();
        m_log->push_back(m_name + ".touchesBegan");
    }
    void ccTouchesEnded(CCSet*, CCEvent*) override { m_log->push_back(m_name + ".touchesEnded"); }

    CCPoint lastLocation;

private:
    std::vector<std::string>* m_log = nullptr;  // weak: the test's
    std::string m_name;
    bool m_claim = true;
};

// A touch as the window reports it: pixels from the top left.
void touch(host::HostEvent::Type type, float x, float y, int id = 0) {
    host::HostEvent event;
    event.type = type;
    event.touchId = id;
    event.x = x;
    event.y = y;
    LinuxGLView::sharedEGLView()->handleEvent(event);
}

TEST_F(LayerTest, TouchesReachLayersByModeAndPriorityAtTheRightPoint) {
    std::vector<std::string> log;
    CCScene* scene = CCScene::create();
    RecordingLayer* low = RecordingLayer::make(&log, "low");
    RecordingLayer* dialog = RecordingLayer::make(&log, "dialog");
    RecordingLayer* batch = RecordingLayer::make(&log, "batch");
    low->setTouchMode(kCCTouchesOneByOne);
    dialog->setTouchMode(kCCTouchesOneByOne);
    dialog->setTouchPriority(-129);
    // Not running yet: enabling only records the flag.
    for (CCLayer* l : {static_cast<CCLayer*>(low), static_cast<CCLayer*>(dialog), static_cast<CCLayer*>(batch)}) {
        l->setTouchEnabled(true);
        scene->addChild(l);
    }
    director->runWithScene(scene);
    touch(host::HostEvent::Type::TouchBegan, 100, 100);
    touch(host::HostEvent::Type::TouchEnded, 100, 100);
    EXPECT_TRUE(log.empty()) << "layers registered before they entered";
    runFrames(1);

    // (100, 100) window pixels from the top left: (50, 430) points from the bottom left.
    touch(host::HostEvent::Type::TouchBegan, 100, 100);
    touch(host::HostEvent::Type::TouchEnded, 100, 100);
    // The dialog's priority comes first, and the touch it claims reaches no one else.
    EXPECT_EQ(log, (std::vector<std::string>{"dialog.began", "dialog.ended"}));
    // The 3D projection's eye distance makes the conversion a fraction of a point off at the edges.
    EXPECT_NEAR(dialog->lastLocation.x, 50.0f, 0.5f);
    EXPECT_NEAR(dialog->lastLocation.y, 430.0f, 0.5f);

    // Moving the dialog behind the other one-by-one layer re-registers it at once.
    log.clear();
    dialog->setTouchPriority(10);
    touch(host::HostEvent::Type::TouchBegan, 10, 10);
    touch(host::HostEvent::Type::TouchEnded, 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"low.began", "low.ended"}));

    // Touches nobody claims one by one reach the all-at-once layer as a set.
    log.clear();
    low->setTouchEnabled(false);
    dialog->setTouchEnabled(false);
    touch(host::HostEvent::Type::TouchBegan, 100, 100);
    touch(host::HostEvent::Type::TouchEnded, 100, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"batch.touchesBegan", "batch.touchesEnded"}));
    EXPECT_NEAR(batch->lastLocation.x, 50.0f, 0.5f);
    EXPECT_NEAR(batch->lastLocation.y, 430.0f, 0.5f);

    // A disabled layer hears nothing; a touch cancelled by a lost focus reaches its claimer.
    log.clear();
    low->setTouchEnabled(true);
    dialog->setTouchEnabled(true);
    batch->setTouchEnabled(false);
    touch(host::HostEvent::Type::TouchBegan, 10, 10);
    touch(host::HostEvent::Type::TouchCancelled, 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"low.began", "low.cancelled"}));

    // A layer that leaves the scene unregisters and registers again on return with its settings.
    log.clear();
    low->retain();
    low->removeFromParent();
    touch(host::HostEvent::Type::TouchBegan, 10, 10);
    touch(host::HostEvent::Type::TouchEnded, 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"dialog.began", "dialog.ended"}));
    log.clear();
    scene->addChild(low);
    low->release();
    touch(host::HostEvent::Type::TouchBegan, 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"low.began"}));
    touch(host::HostEvent::Type::TouchEnded, 10, 10);
}

}  // namespace
}  // namespace engine
