// The process-wide cache of the engine's eight built-in shader programs, built once and handed out
// by key.
#pragma once

#include "CCObject.h"

namespace engine {

class CCDictionary;
class CCGLProgram;

extern const char* const kCCShader_PositionTextureColor;           // "ShaderPositionTextureColor"
extern const char* const kCCShader_PositionTextureColorAlphaTest;  // "ShaderPositionTextureColorAlphaTest"
extern const char* const kCCShader_PositionColor;                  // "ShaderPositionColor"
extern const char* const kCCShader_PositionTexture;                // "ShaderPositionTexture"
extern const char* const kCCShader_PositionTexture_uColor;         // "ShaderPositionTexture_uColor"
extern const char* const kCCShader_PositionTextureA8Color;         // "ShaderPositionTextureA8Color"
extern const char* const kCCShader_Position_uColor;                // "ShaderPosition_uColor"
extern const char* const kCCShader_PositionLengthTexureColor;      // "ShaderPositionLengthTextureColor"

class CCShaderCache : public CCObject {
public:
    // Builds the cache and its eight programs on first use.
    static CCShaderCache* sharedShaderCache();
    // Releases the cache and with it the programs that nothing else retains.
    static void purgeSharedShaderCache();

    CCShaderCache();
    ~CCShaderCache() override;

    bool init();
    void loadDefaultShaders();
    // Initialises, binds the attributes of, links and sets up program as built-in type 0 to 7;
    // another type does nothing.
    void loadDefaultShader(CCGLProgram* program, int type);
    // Not retained; null for a key that is not one of the eight.
    CCGLProgram* programForKey(const char* key);

private:
    CCDictionary* m_pPrograms;  // retained; retains its programs
};

}  // namespace engine
