// The engine's settings and the GPU's capabilities, held as boxed values in one dictionary under
// string keys ("engine.version", "gl.max_texture_size", ...). No configuration file is read: keys
// other than the engine's and the GPU's are absent and the caller's default applies.
#pragma once

#include "CCObject.h"

#include <string>

namespace engine {

class CCDictionary;

class CCConfiguration : public CCObject {
public:
    // What a GL context reports about itself.
    struct GPUInfo {
        // Texts owned by GL, valid while the context lives; null when GL gives none.
        const char* vendor = nullptr;
        const char* renderer = nullptr;
        const char* version = nullptr;
        const char* extensions = nullptr;
        int maxTextureSize = 0;   // GL_MAX_TEXTURE_SIZE
        int maxTextureUnits = 0;  // GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS
        int maxSamples = 0;       // the multisampling limit (0x8D57); 0 where GL does not know it
    };

    // Made on first use with the engine keys; the GPU keys follow gatherGPUInfo.
    static CCConfiguration* sharedConfiguration();
    // Releases the configuration; nothing when there is none. The next use makes a fresh one.
    static void purgeConfiguration();

    ~CCConfiguration() override;

    // Stores the engine keys in a new value dictionary.
    bool init();
    // Reads the texts, the extension list and the limits of the current GL context. The director
    // calls it when it receives its GL view.
    void gatherGPUInfo();
    // Records what a GL context reported: the texts, the limits, and the capability flags found
    // in its extension list.
    void gatherGPUInfo(const GPUInfo& info);
    // The value dictionary as indented text, for diagnostics.
    std::string dumpInfo() const;

    int getMaxTextureSize() const { return m_nMaxTextureSize; }
    int getMaxTextureUnits() const { return m_nMaxTextureUnits; }
    int getMaxSamplesAllowed() const { return m_nMaxSamplesAllowed; }
    // Always true on this platform once gathered.
    bool supportsNPOT() const { return m_bSupportsNPOT; }
    bool supportsPVRTC() const { return m_bSupportsPVRTC; }
    bool supportsBGRA8888() const { return m_bSupportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return m_bSupportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return m_bSupportsShareableVAO; }
    // The extension list as GL reports it (owned by GL); null until gathered.
    const char* getGLExtensions() const { return m_pGlExtensions; }

    // The text of a CCString value; otherwise the default.
    const char* getCString(const char* key, const char* default_value = nullptr) const;
    // A CCBool value, or a CCString read through boolValue; otherwise the default.
    bool getBool(const char* key, bool default_value = false) const;
    // A CCDouble value, a CCInteger value, or a CCString read through doubleValue; otherwise the
    // default.
    double getNumber(const char* key, double default_value = 0.0) const;
    // The stored value (not retained for the caller), or null.
    CCObject* getObject(const char* key) const;
    // Stores a value (retained) under a key, replacing what was there.
    void setObject(const char* key, CCObject* value);

private:
    CCConfiguration();
    // Whether the extension list names `extension` anywhere, even inside a longer name.
    bool checkForGLExtension(const char* extension) const;

    int m_nMaxTextureSize;
    bool m_bSupportsPVRTC;
    bool m_bSupportsNPOT;
    bool m_bSupportsBGRA8888;
    bool m_bSupportsDiscardFramebuffer;
    bool m_bSupportsShareableVAO;
    int m_nMaxSamplesAllowed;
    int m_nMaxTextureUnits;
    const char* m_pGlExtensions;  // owned by GL
    CCDictionary* m_pValueDict;   // retained
};

}  // namespace engine
