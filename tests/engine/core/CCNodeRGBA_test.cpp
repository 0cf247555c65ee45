// Colour and opacity of RGBA nodes: real and displayed values, the cascade to RGBA children with
// truncating products, and where a cascade stops.
#include "CCNodeRGBA.h"

#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// Records the displayed opacity each time a parent passes one down.
class OpacityWitness : public CCNodeRGBA {
public:
    void updateDisplayedOpacity(GLubyte parentOpacity) override {
        received.push_back(parentOpacity);
        CCNodeRGBA::updateDisplayedOpacity(parentOpacity);
    }
    std::vector<int> received;
};

bool sameColor(const ccColor3B& a, const ccColor3B& b) {
    return ccc3BEqual(a, b);
}

class NodeRGBATest : public test::NodeFixture {
protected:
    // parent > child > grandchild, all RGBA.
    void SetUp() override {
        NodeFixture::SetUp();
        parent = CCNodeRGBA::create();
        child = CCNodeRGBA::create();
        grandchild = CCNodeRGBA::create();
        parent->addChild(child);
        child->addChild(grandchild);
    }
    void cascadeAll(bool on) {
        for (CCNodeRGBA* n : {parent, child, grandchild}) {
            n->setCascadeOpacityEnabled(on);
            n->setCascadeColorEnabled(on);
        }
    }

    CCNodeRGBA* parent = nullptr;
    CCNodeRGBA* child = nullptr;
    CCNodeRGBA* grandchild = nullptr;
};

TEST_F(NodeRGBATest, StartsWhiteOpaqueAndNotCascading) {
    EXPECT_EQ(parent->getOpacity(), 255);
    EXPECT_EQ(parent->getDisplayedOpacity(), 255);
    EXPECT_TRUE(sameColor(parent->getColor(), ccWHITE));
    EXPECT_TRUE(sameColor(parent->getDisplayedColor(), ccWHITE));
    EXPECT_FALSE(parent->isCascadeOpacityEnabled());
    EXPECT_FALSE(parent->isCascadeColorEnabled());
    EXPECT_FALSE(parent->isOpacityModifyRGB());
    parent->setOpacityModifyRGB(true);
    EXPECT_FALSE(parent->isOpacityModifyRGB());
}

TEST_F(NodeRGBATest, CascadedOpacityIsTheTruncatedProduct) {
    cascadeAll(true);
    parent->setOpacity(128);
    child->setOpacity(128);  // 128 x 128 / 255 = 64.25
    EXPECT_EQ(child->getOpacity(), 128);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);  // 255 x 64 / 255

    grandchild->setOpacity(200);  // 200 x 64 / 255 = 50.2
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 50);

    // A change at the top flows all the way down from each node's real value.
    parent->setOpacity(0);
    EXPECT_EQ(child->getDisplayedOpacity(), 0);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 0);
    EXPECT_EQ(child->getOpacity(), 128);
    EXPECT_EQ(grandchild->getOpacity(), 200);
    parent->setOpacity(255);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 100);  // 200 x 128 / 255 = 100.4
}

TEST_F(NodeRGBATest, CascadedColourIsTheTruncatedProductPerChannel) {
    cascadeAll(true);
    parent->setColor(ccc3(128, 255, 1));
    child->setColor(ccc3(200, 100, 255));
    EXPECT_TRUE(sameColor(child->getColor(), ccc3(200, 100, 255)));
    // 200 x 128 / 255 = 100.4, 100 x 255 / 255 = 100, 255 x 1 / 255 = 1.
    EXPECT_TRUE(sameColor(child->getDisplayedColor(), ccc3(100, 100, 1)));
    EXPECT_TRUE(sameColor(grandchild->getDisplayedColor(), ccc3(100, 100, 1)));

    parent->setColor(ccWHITE);
    EXPECT_TRUE(sameColor(child->getDisplayedColor(), ccc3(200, 100, 255)));
}

TEST_F(NodeRGBATest, AParentWithoutCascadingPassesNothingDown) {
    child->setCascadeOpacityEnabled(true);
    parent->setOpacity(100);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);

    // The child's own setOpacity takes the parent's value only when the parent cascades.
    child->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    parent->setCascadeOpacityEnabled(true);  // only the flag: nothing recomputed yet
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    child->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 50);  // 128 x 100 / 255 = 50.2

    // A child without cascading takes the value from above but keeps it to itself.
    child->setCascadeOpacityEnabled(false);
    grandchild->setCascadeOpacityEnabled(true);
    parent->setOpacity(60);
    EXPECT_EQ(child->getDisplayedOpacity(), 30);       // 128 x 60 / 255 = 30.1
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 50);  // unchanged since the child passed it 50
}

TEST_F(NodeRGBATest, APlainNodeStopsTheCascadeForItsWholeSubtree) {
    CCNodeRGBA* top = CCNodeRGBA::create();
    CCNode* plain = CCNode::create();
    auto* below = new OpacityWitness();
    auto* beside = new OpacityWitness();
    top->addChild(plain);
    plain->addChild(below);
    top->addChild(beside);
    for (CCNodeRGBA* n : {top, static_cast<CCNodeRGBA*>(below), static_cast<CCNodeRGBA*>(beside)}) {
        n->setCascadeOpacityEnabled(true);
    }
    top->setOpacity(100);
    EXPECT_TRUE(below->received.empty());
    EXPECT_EQ(below->getDisplayedOpacity(), 255);
    EXPECT_EQ(beside->received, (std::vector<int>{100}));
    EXPECT_EQ(beside->getDisplayedOpacity(), 100);
    below->release();
    beside->release();
}

TEST_F(NodeRGBATest, AddingToAParentRecomputesNothing) {
    cascadeAll(true);
    parent->setOpacity(100);
    CCNodeRGBA* late = CCNodeRGBA::create();
    late->setCascadeOpacityEnabled(true);
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 255);
    late->setOpacity(255);
    EXPECT_EQ(late->getDisplayedOpacity(), 100);
}

TEST_F(NodeRGBATest, TheProtocolReachesTheNodesOwnImplementation) {
    CCRGBAProtocol* rgba = child;
    rgba->setCascadeOpacityEnabled(true);
    rgba->setOpacity(10);
    rgba->setColor(ccc3(1, 2, 3));
    EXPECT_EQ(child->getOpacity(), 10);
    EXPECT_TRUE(sameColor(child->getColor(), ccc3(1, 2, 3)));
    EXPECT_EQ(rgba->getDisplayedOpacity(), 10);
    EXPECT_TRUE(rgba->isCascadeOpacityEnabled());

    // init puts every value back to its start.
    EXPECT_TRUE(child->init());
    EXPECT_EQ(child->getOpacity(), 255);
    EXPECT_FALSE(child->isCascadeOpacityEnabled());
    EXPECT_TRUE(sameColor(child->getDisplayedColor(), ccWHITE));
}

}  // namespace
}  // namespace engine
