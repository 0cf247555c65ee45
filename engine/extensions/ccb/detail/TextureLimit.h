// The largest texture, as the scene-file loaders check what they read against it: a label draws its
// box and its glyphs into one texture, so a length whose pixels no texture holds is refused where
// the file is read, with a warning, instead of failing (or worse) when the label is drawn.
#pragma once

#include "CCConfiguration.h"
#include "CCDirector.h"

namespace engine::detail {

struct TextureLimit {
    int largestSide = 0;  // pixels; 0 before a GL view exists (not known: the texture checks it)
    float scale = 1.f;    // pixels a point, at the content scale

    static TextureLimit current() {
        return {CCConfiguration::sharedConfiguration()->getMaxTextureSize(),
                CCDirector::sharedDirector()->getContentScaleFactor()};
    }

    // Whether a length in points covers no more pixels than the largest side (a fraction above it
    // truncates to it). A length that is not a number never fits; anything fits while the largest
    // side is not known.
    bool holds(float points) const {
        return largestSide <= 0 || points * scale < static_cast<float>(largestSide) + 1.f;
    }
};

}  // namespace engine::detail
