// A button title in the system font, dressed like the shop's bitmap font (dark brown on a light
// outline), for texts from outside that the bitmap font was not made with.
#pragma once

#include "CCLabelProtocol.h"
#include "CCNodeRGBA.h"

#include <string>

namespace dialogs_detail {

class SystemFontTitle : public engine::CCNodeRGBA, public engine::CCLabelProtocol {
public:
    // The text at the size in points, anchored at its centre; autoreleased, or null.
    static SystemFontTitle* create(const std::string& text, float fontSize);

    // Draws the text again (each of its layers) when it differs.
    void setString(const char* text) override;
    const char* getString() override { return m_text.c_str(); }

    // The fill layer, in front (tests).
    engine::CCNode* fillLabel() const { return m_pFill; }

private:
    bool initWithText(const std::string& text, float fontSize);

    std::string m_text;
    float m_fontSize = 0;
    engine::CCNode* m_pFill = nullptr;  // weak: a child
};

}  // namespace dialogs_detail
