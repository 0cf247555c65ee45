// The text settings handed from the system-font label to the texture and the image class, and the
// alignment values of every label.
#pragma once

#include "CCGeometry.h"
#include "ccColorTypes.h"

#include <string>

namespace engine {

enum CCTextAlignment {
    kCCTextAlignmentLeft = 0,
    kCCTextAlignmentCenter = 1,
    kCCTextAlignmentRight = 2,
};

enum CCVerticalTextAlignment {
    kCCVerticalTextAlignmentTop = 0,
    kCCVerticalTextAlignmentCenter = 1,
    kCCVerticalTextAlignmentBottom = 2,
};

struct ccFontShadow {
    bool m_shadowEnabled = false;
    CCSize m_shadowOffset;        // pixels; x to the right, y upwards
    float m_shadowBlur = 0.f;     // pixels
    float m_shadowOpacity = 0.f;  // 0 to 1; the platform's shadow does not use it
};

struct ccFontStroke {
    bool m_strokeEnabled = false;
    ccColor3B m_strokeColor = {0, 0, 0};
    float m_strokeSize = 0.f;  // pixels
};

struct ccFontDefinition {
    std::string fontName;
    int fontSize = 0;  // pixels
    CCTextAlignment alignment = kCCTextAlignmentCenter;
    CCVerticalTextAlignment vertAlignment = kCCVerticalTextAlignmentTop;
    CCSize dimensions;  // pixels; zero means as large as the text needs
    ccColor3B fontFillColor = {255, 255, 255};
    ccFontShadow shadow;
    ccFontStroke stroke;
};

}  // namespace engine
