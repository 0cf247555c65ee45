// The GLSL sources of the engine's eight built-in programs, as constant text. Each is compiled
// behind a precision line and the built-in uniform header (CCGLProgram).
#pragma once

namespace engine {

extern const char* const ccPositionTextureColor_vert;           // types 0, 1 and 5
extern const char* const ccPositionTextureColor_frag;           // type 0: texture times colour
extern const char* const ccPositionTextureColorAlphaTest_frag;  // type 1
extern const char* const ccPositionColor_vert;                  // type 2
extern const char* const ccPositionColor_frag;                  // type 2: plain colour
extern const char* const ccPositionTexture_vert;                // type 3
extern const char* const ccPositionTexture_frag;                // type 3: plain texture
extern const char* const ccPositionTexture_uColor_vert;         // type 4
extern const char* const ccPositionTexture_uColor_frag;         // type 4: texture times a uniform colour
extern const char* const ccPositionTextureA8Color_frag;         // type 5: alpha-only texture
extern const char* const ccPosition_uColor_vert;                // type 6: points of a uniform colour
extern const char* const ccPosition_uColor_frag;                // type 6: plain colour
extern const char* const ccPositionColorLengthTexture_vert;     // type 7: the draw node
extern const char* const ccPositionColorLengthTexture_frag;     // type 7: distance mask

}  // namespace engine
