// The records every vertex buffer of the engine is made of, and the blend pair. Their layouts are
// GL vertex layouts: fields, offsets and sizes are fixed (checked below).
#pragma once

#include "CCGL.h"
#include "ccColorTypes.h"

#include <cstddef>

namespace engine {

// A blend pair for glBlendFunc: (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) for premultiplied colours,
// (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) for straight alpha.
struct ccBlendFunc {
    GLenum src;
    GLenum dst;
};

struct ccVertex2F {
    float x;
    float y;
};

struct ccVertex3F {
    float x;
    float y;
    float z;
};

struct ccTex2F {
    float u;
    float v;
};

struct ccV2F_C4B_T2F {
    ccVertex2F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};

struct ccV3F_C4B_T2F {
    ccVertex3F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};

// Corners in the order top-left, bottom-left, top-right, bottom-right; drawn as the two triangles
// 0, 1, 2 and 3, 2, 1.
struct ccV3F_C4B_T2F_Quad {
    ccV3F_C4B_T2F tl;
    ccV3F_C4B_T2F bl;
    ccV3F_C4B_T2F tr;
    ccV3F_C4B_T2F br;
};

static_assert(sizeof(GLenum) == 4, "blend factors are 32-bit");
static_assert(sizeof(ccVertex2F) == 8 && sizeof(ccVertex3F) == 12 && sizeof(ccTex2F) == 8, "vertex layout");
static_assert(sizeof(ccV2F_C4B_T2F) == 20 && offsetof(ccV2F_C4B_T2F, colors) == 8 &&
                  offsetof(ccV2F_C4B_T2F, texCoords) == 12,
              "vertex layout");
static_assert(sizeof(ccV3F_C4B_T2F) == 24 && offsetof(ccV3F_C4B_T2F, colors) == 12 &&
                  offsetof(ccV3F_C4B_T2F, texCoords) == 16,
              "vertex layout");
static_assert(sizeof(ccV3F_C4B_T2F_Quad) == 96, "quad layout");

}  // namespace engine
