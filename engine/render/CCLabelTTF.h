// A sprite showing its text rendered with a system font: every change of the text or of a text
// setting renders a new texture at the content scale and shows it whole.
#pragma once

#include "CCLabelProtocol.h"
#include "CCSprite.h"
#include "ccTextTypes.h"

#include <string>

namespace engine {

class CCLabelTTF : public CCSprite, public CCLabelProtocol {
public:
    CCLabelTTF();
    ~CCLabelTTF() override;

    // An empty label in 12-point "Helvetica", autoreleased; null when its init fails.
    static CCLabelTTF* create();
    // Zero dimensions (as large as the text), centred, top; autoreleased, or null.
    static CCLabelTTF* createWithString(const char* text, const char* fontName, float fontSize);
    // Dimensions in points (zero: as large as the text); autoreleased, or null.
    static CCLabelTTF* createWithStringAndDimensions(const char* text, const char* fontName, float fontSize,
                                                     const CCSize& dimensions, CCTextAlignment hAlignment,
                                                     CCVerticalTextAlignment vAlignment);

    // An empty text in 12-point "Helvetica", left and top.
    bool init() override;
    // False when the sprite cannot be initialised.
    bool initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);

    // Renders again only when the text differs (byte comparison). A null text is refused with a
    // log line and changes nothing.
    void setString(const char* text) override;
    const char* getString() override;

    // Each setter renders again only when the value changes and the text is not empty.
    void setHorizontalAlignment(CCTextAlignment alignment);
    CCTextAlignment getHorizontalAlignment() const { return m_hAlignment; }
    void setVerticalAlignment(CCVerticalTextAlignment verticalAlignment);
    CCVerticalTextAlignment getVerticalAlignment() const { return m_vAlignment; }
    // Points; zero means as large as the text needs.
    void setDimensions(const CCSize& dim);
    const CCSize& getDimensions() const { return m_tDimensions; }
    // Points, kept within int (at int's most or least past it, 0 for a size that is not a number,
    // logged), so that the size in whole pixels is always a number.
    void setFontSize(float fontSize);
    float getFontSize() const { return m_fFontSize; }
    void setFontName(const char* fontName);
    const char* getFontName() const { return m_pFontName.c_str(); }

    // The settings the texture is rendered with; with `adjustForResolution` the sizes are in
    // pixels (points times the content scale factor), otherwise in points.
    ccFontDefinition prepareFontDefinition(bool adjustForResolution) const;

protected:
    // Renders labelString into a new texture and shows all of it.
    void updateTexture();

    CCSize m_tDimensions;  // points
    CCTextAlignment m_hAlignment;
    CCVerticalTextAlignment m_vAlignment;
    std::string m_pFontName;
    float m_fFontSize;     // points
    std::string m_string;  // UTF-8

    // Nothing in the engine turns shadow or stroke on or changes the fill; they are kept so the
    // settings handed to the texture are complete.
    bool m_shadowEnabled;
    CCSize m_shadowOffset;  // points
    float m_shadowOpacity;
    float m_shadowBlur;  // points
    bool m_strokeEnabled;
    ccColor3B m_strokeColor;
    float m_strokeSize;  // points
    ccColor3B m_textFillColor;
};

}  // namespace engine
