// The built-in programs: which sources and attributes make each of the eight.
#include "CCShaderCache.h"

#include "CCDictionary.h"
#include "CCGLProgram.h"
#include "ccMacros.h"
#include "ccShaders.h"

namespace engine {

// Keys under which the programs are stored in the cache's dictionary; also the names callers pass
// to programForKey.
const char* const kCCShader_PositionTextureColor = "ShaderPositionTextureColor";
const char* const kCCShader_PositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";
const char* const kCCShader_PositionColor = "ShaderPositionColor";
const char* const kCCShader_PositionTexture = "ShaderPositionTexture";
const char* const kCCShader_PositionTexture_uColor = "ShaderPositionTexture_uColor";
const char* const kCCShader_PositionTextureA8Color = "ShaderPositionTextureA8Color";
const char* const kCCShader_Position_uColor = "ShaderPosition_uColor";
const char* const kCCShader_PositionLengthTexureColor = "ShaderPositionLengthTextureColor";

namespace {

// Created lazily by sharedShaderCache and cleared by purgeSharedShaderCache.
CCShaderCache* g_sharedShaderCache = nullptr;

// An attribute name bound to a fixed index, so every program reads position, colour and texture
// coordinates from the same slots the vertex setup code uses.
struct Attribute {
    const char* name;
    GLuint index;
};

// The sources are held through pointers to the source variables, so each source is read when a
// program is loaded, not copied into the table during static initialisation. Only the first
// attributeCount entries of attributes are used.
struct BuiltInProgram {
    const char* key;
    const char* const* vertex;
    const char* const* fragment;
    Attribute attributes[3];
    int attributeCount;
};

// Program types 0 to 7, in order. The draw node's program binds its texture coordinate before its
// colour and spells it "a_texcoord".
const BuiltInProgram kBuiltIns[] = {
    {kCCShader_PositionTextureColor,
     &ccPositionTextureColor_vert,
     &ccPositionTextureColor_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameColor, kCCVertexAttrib_Color},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords}},
     3},
    {kCCShader_PositionTextureColorAlphaTest,
     &ccPositionTextureColor_vert,
     &ccPositionTextureColorAlphaTest_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameColor, kCCVertexAttrib_Color},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords}},
     3},
    {kCCShader_PositionColor,
     &ccPositionColor_vert,
     &ccPositionColor_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position}, {kCCAttributeNameColor, kCCVertexAttrib_Color}},
     2},
    {kCCShader_PositionTexture,
     &ccPositionTexture_vert,
     &ccPositionTexture_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position}, {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords}},
     2},
    {kCCShader_PositionTexture_uColor,
     &ccPositionTexture_uColor_vert,
     &ccPositionTexture_uColor_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position}, {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords}},
     2},
    {kCCShader_PositionTextureA8Color,
     &ccPositionTextureColor_vert,
     &ccPositionTextureA8Color_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameColor, kCCVertexAttrib_Color},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords}},
     3},
    {kCCShader_Position_uColor,
     &ccPosition_uColor_vert,
     &ccPosition_uColor_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position}},
     1},
    {kCCShader_PositionLengthTexureColor,
     &ccPositionColorLengthTexture_vert,
     &ccPositionColorLengthTexture_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {"a_texcoord", kCCVertexAttrib_TexCoords},
      {kCCAttributeNameColor, kCCVertexAttrib_Color}},
     3},
};

// Eight entries; loadDefaultShader rejects any type outside 0 to kBuiltInCount - 1.
constexpr int kBuiltInCount = static_cast<int>(sizeof kBuiltIns / sizeof kBuiltIns[0]);

}  // namespace

CCShaderCache* CCShaderCache::sharedShaderCache() {
    // The first call builds the cache and compiles all eight programs; later calls return the same
    // object.
    if (!g_sharedShaderCache) {
        g_sharedShaderCache = new CCShaderCache();
        g_sharedShaderCache->init();
    }
    return g_sharedShaderCache;
}

void CCShaderCache::purgeSharedShaderCache() {
    // The release-and-null macro leaves the pointer null, so the next sharedShaderCache call
    // builds a fresh cache.
    CC_SAFE_RELEASE_NULL(g_sharedShaderCache);
}

CCShaderCache::CCShaderCache() : m_pPrograms(nullptr) {}

CCShaderCache::~CCShaderCache() {
    CC_SAFE_RELEASE(m_pPrograms);
}

bool CCShaderCache::init() {
    m_pPrograms = new CCDictionary();
    loadDefaultShaders();
    return true;
}

void CCShaderCache::loadDefaultShaders() {
    // The dictionary retains each program, and the release drops the reference from new, leaving
    // the dictionary as sole owner.
    for (int type = 0; type < kBuiltInCount; ++type) {
        auto* program = new CCGLProgram();
        loadDefaultShader(program, type);
        m_pPrograms->setObject(program, kBuiltIns[type].key);
        program->release();
    }
}

void CCShaderCache::loadDefaultShader(CCGLProgram* program, int type) {
    if (type < 0 || type >= kBuiltInCount) return;
    const BuiltInProgram& builtIn = kBuiltIns[type];
    // Attribute locations are bound after the sources are set and before linking, because
    // glBindAttribLocation only takes effect at link time. Uniforms are looked up only after the
    // link succeeds.
    program->initWithVertexShaderByteArray(*builtIn.vertex, *builtIn.fragment);
    for (int i = 0; i < builtIn.attributeCount; ++i) {
        program->addAttribute(builtIn.attributes[i].name, builtIn.attributes[i].index);
    }
    program->link();
    program->updateUniforms();
}

CCGLProgram* CCShaderCache::programForKey(const char* key) {
    // A null key, or a cache whose init has not run, gives null rather than a dictionary lookup.
    if (!key || !m_pPrograms) return nullptr;
    return static_cast<CCGLProgram*>(m_pPrograms->objectForKey(std::string(key)));
}

}  // namespace engine
