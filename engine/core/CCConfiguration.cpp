// The configuration singleton.
#include "CCConfiguration.h"

#include "CCBool.h"
#include "CCCommon.h"
#include "CCDictionary.h"
#include "CCDouble.h"
#include "CCGL.h"
#include "CCInteger.h"
#include "CCPrettyPrinter.h"
#include "CCString.h"
#include "HostImageDecoder.h"

#include <cstring>

namespace engine {
namespace {
// Null until the first sharedConfiguration, and again after purgeConfiguration.
CCConfiguration* s_sharedConfiguration = nullptr;

// Null GL texts are stored as empty strings, so the "gl.*" keys always hold a CCString once
// gathered.
CCString* textOrEmpty(const char* text) {
    return CCString::create(text ? text : "");
}

// The multisampling limit; its name differs between extensions and ES 3, the value does not.
constexpr GLenum kMaxSamples = 0x8D57;

// GL returns its texts as unsigned bytes; the cast only changes the pointer type, and the text
// still belongs to GL.
const char* glText(GLenum name) {
    return reinterpret_cast<const char*>(CC_GL(glGetString(name)));
}

// A null GL_VERSION means no context is current, and the info comes back with null texts and zero
// limits. Gathering that gives empty texts, limits of 0, PVRTC, BGRA, discard and VAO false, NPOT
// true, and the image limit left as it was.
CCConfiguration::GPUInfo queryCurrentContext() {
    CCConfiguration::GPUInfo info;
    info.version = glText(GL_VERSION);
    if (info.version == nullptr) {
        CCLog(
            "CCConfiguration::gatherGPUInfo: no GL context is current, so the GPU's values stay empty; "
            "make the GL view current first");
        return info;
    }
    info.vendor = glText(GL_VENDOR);
    info.renderer = glText(GL_RENDERER);
    info.extensions = glText(GL_EXTENSIONS);
    CC_GL(glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize));
    CC_GL(glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &info.maxTextureUnits));
    CC_GL(glGetIntegerv(kMaxSamples, &info.maxSamples));
    // A context that does not know the multisampling limit raises GL_INVALID_ENUM and leaves the
    // value 0; the error is taken here so that it does not surface at a later call.
    ccGLTakeError();
    return info;
}
}  // namespace

CCConfiguration::CCConfiguration()
    : m_nMaxTextureSize(0),
      m_bSupportsPVRTC(false),
      m_bSupportsNPOT(false),
      m_bSupportsBGRA8888(false),
      m_bSupportsDiscardFramebuffer(false),
      m_bSupportsShareableVAO(false),
      m_nMaxSamplesAllowed(0),
      m_nMaxTextureUnits(0),
      m_pGlExtensions(nullptr),
      m_pValueDict(nullptr) {}

CCConfiguration::~CCConfiguration() {
    if (m_pValueDict != nullptr) {
        m_pValueDict->release();
    }
}

// Made with plain new, so the configuration holds one reference until purgeConfiguration releases
// it; init always returns true here, so its result is not checked.
CCConfiguration* CCConfiguration::sharedConfiguration() {
    if (s_sharedConfiguration == nullptr) {
        s_sharedConfiguration = new CCConfiguration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

// The static is cleared before the release, so a sharedConfiguration call reached during the
// release makes a fresh configuration rather than returning the one being destroyed.
void CCConfiguration::purgeConfiguration() {
    if (s_sharedConfiguration != nullptr) {
        CCConfiguration* configuration = s_sharedConfiguration;
        s_sharedConfiguration = nullptr;
        configuration->release();
        // The GL's largest side goes with the values gathered from it.
        host::ImageLimits limits = host::imageLimits();
        limits.maxSide = host::kMaxImageSide;
        host::setImageLimits(limits);
    }
}

// A second init drops every stored value, GPU keys included, and leaves only the three engine keys
// until gatherGPUInfo runs again.
bool CCConfiguration::init() {
    if (m_pValueDict != nullptr) {
        m_pValueDict->release();
    }
    m_pValueDict = new CCDictionary();
    m_pValueDict->setObject(CCString::create(ccEngineVersion()), "engine.version");
    m_pValueDict->setObject(CCBool::create(false), "engine.compiled_with_profiler");
    m_pValueDict->setObject(CCBool::create(true), "engine.compiled_with_gl_state_cache");
    return true;
}

// A plain substring search, so "X" also matches inside "GL_X_extra"; with no extension list
// gathered, every check is false.
bool CCConfiguration::checkForGLExtension(const char* extension) const {
    return m_pGlExtensions != nullptr && std::strstr(m_pGlExtensions, extension) != nullptr;
}

void CCConfiguration::gatherGPUInfo() {
    gatherGPUInfo(queryCurrentContext());
}

// Setting a key again replaces the older value, so calling this after a context change overwrites
// the previous GPU's entries.
void CCConfiguration::gatherGPUInfo(const GPUInfo& info) {
    m_pValueDict->setObject(textOrEmpty(info.vendor), "gl.vendor");
    m_pValueDict->setObject(textOrEmpty(info.renderer), "gl.renderer");
    m_pValueDict->setObject(textOrEmpty(info.version), "gl.version");

    // Only the pointer is kept, so getGLExtensions and the capability checks stay valid only while
    // that GL context lives.
    m_pGlExtensions = info.extensions;

    // For example, a maximum texture size of 4096 makes the image decoder refuse any picture with
    // a side over 4096. A size of 0, as when no context was current, keeps the previous limit.
    m_nMaxTextureSize = info.maxTextureSize;
    // A picture larger than a texture can be is refused from its header, before it is decoded.
    if (m_nMaxTextureSize > 0) {
        host::ImageLimits limits = host::imageLimits();
        limits.maxSide = static_cast<unsigned>(m_nMaxTextureSize);
        host::setImageLimits(limits);
    }
    m_pValueDict->setObject(CCInteger::create(m_nMaxTextureSize), "gl.max_texture_size");

    m_nMaxTextureUnits = info.maxTextureUnits;
    m_pValueDict->setObject(CCInteger::create(m_nMaxTextureUnits), "gl.max_texture_units");

    m_nMaxSamplesAllowed = info.maxSamples;
    m_pValueDict->setObject(CCInteger::create(m_nMaxSamplesAllowed), "gl.max_samples_allowed");

    m_bSupportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    m_pValueDict->setObject(CCBool::create(m_bSupportsPVRTC), "gl.supports_PVRTC");

    // Set without looking at the extension list.
    m_bSupportsNPOT = true;
    m_pValueDict->setObject(CCBool::create(m_bSupportsNPOT), "gl.supports_NPOT");

    // Matches the eight-eight-eight-eight name too, which contains this one.
    m_bSupportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    m_pValueDict->setObject(CCBool::create(m_bSupportsBGRA8888), "gl.supports_BGRA8888");

    m_bSupportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    m_pValueDict->setObject(CCBool::create(m_bSupportsDiscardFramebuffer), "gl.supports_discard_framebuffer");

    // Only the suffix is searched, so an extension name with any vendor prefix before
    // "vertex_array_object" sets the flag.
    m_bSupportsShareableVAO = checkForGLExtension("vertex_array_object");
    m_pValueDict->setObject(CCBool::create(m_bSupportsShareableVAO), "gl.supports_vertex_array_object");
}

// The printer starts at indent level 0 and walks the value dictionary through its visitor
// overloads.
std::string CCConfiguration::dumpInfo() const {
    CCPrettyPrinter visitor(0);
    m_pValueDict->acceptVisitor(visitor);
    return visitor.getResult();
}

// Needs init to have run, since m_pValueDict is used without a null check; sharedConfiguration
// always runs init.
CCObject* CCConfiguration::getObject(const char* key) const {
    return m_pValueDict->objectForKey(key);
}

void CCConfiguration::setObject(const char* key, CCObject* value) {
    m_pValueDict->setObject(value, key);
}

// The returned text belongs to the stored CCString and lasts only while that value stays under the
// key.
const char* CCConfiguration::getCString(const char* key, const char* default_value) const {
    if (auto* str = dynamic_cast<CCString*>(getObject(key))) {
        return str->getCString();
    }
    return default_value;
}

// A CCBool is tried first, then a CCString; a value of any other class, or no value, gives the
// default.
bool CCConfiguration::getBool(const char* key, bool default_value) const {
    CCObject* value = getObject(key);
    if (auto* boolean = dynamic_cast<CCBool*>(value)) {
        return boolean->getValue();
    }
    if (auto* str = dynamic_cast<CCString*>(value)) {
        return str->boolValue();
    }
    return default_value;
}

// Tried in this order: CCDouble, then CCInteger (widened to double), then CCString;
// "gl.max_texture_size" holds a CCInteger, so 4096 comes back as 4096.0.
double CCConfiguration::getNumber(const char* key, double default_value) const {
    CCObject* value = getObject(key);
    if (auto* number = dynamic_cast<CCDouble*>(value)) {
        return number->getValue();
    }
    if (auto* integer = dynamic_cast<CCInteger*>(value)) {
        return static_cast<double>(integer->getValue());
    }
    if (auto* str = dynamic_cast<CCString*>(value)) {
        return str->doubleValue();
    }
    return default_value;
}

}  // namespace engine
