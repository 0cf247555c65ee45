// The layered system-font title: a soft shadow, an outline of eight offset copies, the fill.
#include "SystemFontTitle.h"

#include "CCLabelTTF.h"

#include <cmath>

using namespace engine;

namespace dialogs_detail {
namespace {

// The shop font's colours: the fill between its two gradient stops, its light outline 1.5 points
// wide, its shadow one point down at three eighths opacity.
const ccColor3B kFill = ccc3(0x66, 0x28, 0x00);
const ccColor3B kOutline = ccc3(0xff, 0xf8, 0xe0);
const ccColor3B kShadow = ccc3(0xa0, 0x60, 0x00);
constexpr GLubyte kShadowOpacity = 0x60;
constexpr float kOutlineWidth = 1.5f;
constexpr float kShadowDrop = 1.0f;
// Bold CJK with Latin; the host falls back to the system font when it is missing.
constexpr const char* kFontName = "Noto Sans CJK SC Bold";

}  // namespace

SystemFontTitle* SystemFontTitle::create(const std::string& text, float fontSize) {
    auto* title = new SystemFontTitle();
    if (title->initWithText(text, fontSize)) {
        title->autorelease();
        return title;
    }
    delete title;
    return nullptr;
}

bool SystemFontTitle::initWithText(const std::string& text, float fontSize) {
    if (!CCNodeRGBA::init()) return false;
    m_fontSize = fontSize;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setString(text.c_str());
    return m_pFill != nullptr;
}

void SystemFontTitle::setString(const char* text) {
    if (text == nullptr || (m_pFill != nullptr && m_text == text)) return;
    m_text = text;
    removeAllChildrenWithCleanup(true);
    m_pFill = nullptr;
    CCLabelTTF* fill = CCLabelTTF::createWithString(text, kFontName, m_fontSize);
    if (fill == nullptr) return;
    const CCSize size = fill->getContentSize();
    const CCPoint centre(size.width / 2 + kOutlineWidth, size.height / 2 + kOutlineWidth + kShadowDrop);
    auto layer = [&](const ccColor3B& colour, GLubyte opacity, float dx, float dy) {
        if (CCLabelTTF* copy = CCLabelTTF::createWithString(text, kFontName, m_fontSize)) {
            copy->setColor(colour);
            copy->setOpacity(opacity);
            copy->setPosition(CCPoint(centre.x + dx, centre.y + dy));
            addChild(copy);
        }
    };
    layer(kShadow, kShadowOpacity, 0, -kShadowDrop - kOutlineWidth);
    for (int i = 0; i < 8; ++i) {
        const float angle = static_cast<float>(i) * 3.14159265f / 4;
        layer(kOutline, 255, kOutlineWidth * std::cos(angle), kOutlineWidth * std::sin(angle));
    }
    fill->setColor(kFill);
    fill->setPosition(centre);
    addChild(fill);
    m_pFill = fill;
    setContentSize(CCSize(size.width + 2 * kOutlineWidth, size.height + 2 * kOutlineWidth + kShadowDrop));
}

}  // namespace dialogs_detail
