// The candy's count badge: its label and background show exactly while the count is above 0, and
// a hidden badge renders no text (every candy is born with a count of 0, and a cascade brings in
// dozens in a few frames).
#include "BoardScreenTest.h"

#include "BoardModel.h"
#include "CCAffineTransform.h"
#include "CCArray.h"
#include "CCDirector.h"
#include "CCLabelTTF.h"
#include "CCTexture2D.h"
#include "GLTestEnvironment.h"
#include "ccDrawCallCount.h"
#include "screens/Candy.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

CCLabelTTF* badgeLabel(Candy* candy) {
    CCArray* children = candy->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        if (auto* label = dynamic_cast<CCLabelTTF*>(static_cast<CCNode*>(children->objectAtIndex(i)))) return label;
    }
    return nullptr;
}

// The badge's background: the child sprite that is neither the label nor the box overlay.
CCSprite* badgeSprite(Candy* candy) {
    CCArray* children = candy->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* node = static_cast<CCNode*>(children->objectAtIndex(i));
        if (dynamic_cast<CCLabelTTF*>(node) || node->getTag() == Candy::kBoxTag) continue;
        if (auto* sprite = dynamic_cast<CCSprite*>(node)) return sprite;
    }
    return nullptr;
}

TEST_F(BoardScreenTest, ABadgeShowsItsCountAboveZeroAndRendersNoTextWhileHidden) {
    // The board loads the candies' sprite frames.
    ASSERT_NE(open(1, false), nullptr);

    unsigned long long uploaded = detail::g_textureBytesUploaded;
    Candy* candy = Candy::create(3, 0);
    ASSERT_NE(candy, nullptr);
    CCLabelTTF* label = badgeLabel(candy);
    CCSprite* background = badgeSprite(candy);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(background, nullptr);
    EXPECT_FALSE(label->isVisible());
    EXPECT_FALSE(background->isVisible());
    EXPECT_EQ(detail::g_textureBytesUploaded, uploaded) << "a new candy renders no badge text";

    struct Step {
        int set;  // setCount, or addCount when `add`
        bool add;
        bool shown;
        const char* text;  // the label's text when shown
        bool renders;      // a new texture is rendered for it
    };
    const Step steps[] = {
        {2, false, true, "2", true},         // shown: rendered
        {1, true, true, "3", true},          // 2 + 1
        {0, false, false, nullptr, false},   // hidden: nothing rendered
        {-4, false, false, nullptr, false},  // held at 0
        {3, false, true, "3", false},        // the same text as the texture it kept
        {0, false, false, nullptr, false},  {1, true, true, "1", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.add ? "addCount " : "setCount ") << s.set);
        uploaded = detail::g_textureBytesUploaded;
        CCTexture2D* texture = label->getTexture();
        if (s.add) {
            candy->addCount(s.set);
        } else {
            candy->setCount(s.set);
        }
        EXPECT_EQ(label->isVisible(), s.shown);
        EXPECT_EQ(background->isVisible(), s.shown);
        if (s.shown) {
            EXPECT_STREQ(label->getString(), s.text);
            EXPECT_GT(label->getContentSize().width, 0.0f);
        } else {
            EXPECT_EQ(candy->getCount(), 0);
        }
        EXPECT_EQ(detail::g_textureBytesUploaded != uploaded, s.renders);
        EXPECT_EQ(label->getTexture() != texture, s.renders);
    }
}

}  // namespace

// A badge sits in its candy's lower-right corner: on the right-most column of a full-width board it
// must end at the screen's edge, whatever its count, and never be cut by it.
TEST_F(BoardScreenTest, BadgesOfTheOuterColumnsStayInsideTheScreen) {
    ASSERT_NE(open(1), nullptr);
    const float screenWidth = CCDirector::sharedDirector()->getWinSize().width;
    int checked = 0;
    for (int count : {1, 12, 100}) {
        for (int x : {0, 7}) {
            for (int y = 0; y < 8; ++y) {
                BoardPiece* piece = scene->model()->candyAt(x, y);
                auto* candy = piece != nullptr ? dynamic_cast<Candy*>(piece->view) : nullptr;
                if (candy == nullptr) continue;
                SCOPED_TRACE(testing::Message() << "count " << count << " at (" << x << ", " << y << ")");
                piece->setCount(count);
                const CCAffineTransform toWorld = candy->nodeToWorldTransform();
                const CCRect candyBox = CCRectApplyAffineTransform(
                    CCRect(0, 0, candy->getContentSize().width, candy->getContentSize().height), toWorld);
                for (CCNode* part :
                     {static_cast<CCNode*>(badgeSprite(candy)), static_cast<CCNode*>(badgeLabel(candy))}) {
                    ASSERT_NE(part, nullptr);
                    ASSERT_TRUE(part->isVisible());
                    const CCRect box = CCRectApplyAffineTransform(part->boundingBox(), toWorld);
                    EXPECT_GE(box.getMinX(), -0.01f);
                    EXPECT_LE(box.getMaxX(), screenWidth + 0.01f);
                    EXPECT_LE(box.getMaxX(), candyBox.getMaxX() + 0.01f) << "the badge ends at its candy's edge";
                }
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 20);
    startDrawing();
    advance(0.1f);
    test::saveScreenshot("board_badges");
}
