// The candy's count badge: its label and background show exactly while the count is above 0, and
// a hidden badge renders no text (every candy is born with a count of 0, and a cascade brings in
// dozens in a few frames).
#include "BoardScreenTest.h"

#include "CCArray.h"
#include "CCLabelTTF.h"
#include "CCTexture2D.h"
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
