// A label drawn with a bitmap font: one sprite per character in a sprite batch node over the
// font's page image, laid out on lines with kerning, broken at a width limit and aligned.
#pragma once

#include "CCBMFontConfiguration.h"
#include "CCLabelProtocol.h"
#include "CCRGBAProtocol.h"
#include "CCSpriteBatchNode.h"
#include "ccTextTypes.h"

#include <string>
#include <vector>

namespace engine {

class CCSprite;

class CCLabelBMFont : public CCSpriteBatchNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    CCLabelBMFont();
    // Releases the configuration and the spare sprite.
    ~CCLabelBMFont() override;

    // Releases every cached font configuration.
    static void purgeCachedData();

    // A label with no text and no font, autoreleased; null when its init fails.
    static CCLabelBMFont* create();
    // Width in points (-1 or any value of 0 or less: no line breaking); the image offset (points)
    // is added to every glyph rectangle. Autoreleased; null when the font file, its page image or
    // its characters cannot be read.
    static CCLabelBMFont* createWithStringWidthAlignment(const char* str, const char* fntFile, float width,
                                                         CCTextAlignment alignment, const CCPoint& imageOffset);
    // No line breaking, left alignment, no offset.
    static CCLabelBMFont* createWithString(const char* str, const char* fntFile);

    // No text and no font: a label over an empty texture.
    bool init() override;
    // False when the font cannot be loaded (file, characters or page image) or the batch node
    // cannot be made. Without a font file the label draws from an empty texture.
    bool initWithString(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                        const CCPoint& imageOffset);

    // The order of these declarations fixes the label's own slots after the batch node's.
    // The text in UTF-8; a null text counts as "".
    void setString(const char* newString) override;
    // With `needUpdateLabel` the text becomes the label's text and is broken and aligned;
    // otherwise it only replaces what is laid out.
    virtual void setStringUpdate(const char* newString, bool needUpdateLabel);
    const char* getString() override;
    virtual void setCString(const char* label);
    // Lays the text out again from the label's text: line breaking, then alignment.
    virtual void updateLabel();
    virtual void setAlignment(CCTextAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);

    bool isOpacityModifyRGB() override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    GLubyte getOpacity() override;
    GLubyte getDisplayedOpacity() override;
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    bool isCascadeOpacityEnabled() override;
    void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) override;
    const ccColor3B& getColor() override;
    const ccColor3B& getDisplayedColor() override;
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    bool isCascadeColorEnabled() override;
    void setCascadeColorEnabled(bool cascadeColorEnabled) override;

    // The same as setStringUpdate with UTF-16 text (one unit per character).
    virtual void setString16(const unsigned short* newString, bool needUpdateLabel);

    // The node's work, then the label laid out again.
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    // Only a different anchor point lays the label out again.
    void setAnchorPoint(const CCPoint& point) override;

    // Another font for the current text (laid out without line breaking or alignment). Nothing
    // for a null name or the current one; a font that cannot be loaded is refused with a log
    // line and the label keeps its font.
    void setFntFile(const char* fntFile);
    const char* getFntFile() const { return m_sFntFile.c_str(); }

    // Pixels of the page image to shift the second character by after the first; 0 without a
    // kerning pair or a font.
    int kerningAmountForFirst(unsigned short first, unsigned short second);

    CCTextAlignment getAlignment() const { return m_pAlignment; }
    float getWidth() const { return m_fWidth; }
    bool isLineBreakWithoutSpace() const { return m_bLineBreakWithoutSpaces; }
    // Weak; null without a font.
    CCBMFontConfiguration* getConfiguration() const { return m_pConfiguration; }
    // The units laid out: the text with the line breaks the width limit inserted.
    const std::vector<unsigned short>& getDisplayString() const { return m_sString; }

protected:
    // Lays out the displayed text: one visible sprite per character the font has, tagged with
    // its index in the displayed text, and the content size.
    void createFontChars();
    // The visible character sprite for the unit at `index` of the displayed text, or null.
    CCSprite* glyphAt(unsigned int index);
    // Inserts line breaks where a line would pass the width limit.
    void breakLines();
    // Moves each line right by what centre or right alignment asks.
    void alignLines();

    std::vector<unsigned short> m_sString;  // the text as laid out, line breaks included
    std::string m_sFntFile;
    std::vector<unsigned short> m_sInitialString;  // the text as set, before line breaking
    std::string m_sInitialStringUTF8;
    CCTextAlignment m_pAlignment;
    float m_fWidth;                           // points; 0 or less: no line breaking
    CCBMFontConfiguration* m_pConfiguration;  // retained; null without a font
    bool m_bLineBreakWithoutSpaces;
    CCPoint m_tImageOffset;   // points
    CCSprite* m_pReusedChar;  // owned; joined to the batch node but never drawn
    GLubyte m_cDisplayedOpacity;
    GLubyte m_cRealOpacity;
    ccColor3B m_tDisplayedColor;
    ccColor3B m_tRealColor;
    bool m_bCascadeColorEnabled;
    bool m_bCascadeOpacityEnabled;
    bool m_bIsOpacityModifyRGB;
};

}  // namespace engine
