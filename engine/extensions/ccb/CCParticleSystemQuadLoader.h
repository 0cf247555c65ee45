// The loader of particle systems drawn as quads.
#pragma once

#include "CCNodeLoader.h"

namespace engine::extension {

class CCParticleSystemQuadLoader : public CCNodeLoader {
public:
    // Autoreleased.
    static CCParticleSystemQuadLoader* create();

    // A new autoreleased system of 150 particles.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override;

protected:
    // "emitterMode"
    void handleIntegerChoiceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int value,
                                     CCBReader* pCCBReader) override;
    // "posVar", "gravity"
    void handlePointProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint point,
                             CCBReader* pCCBReader) override;
    // "emissionRate", "duration"
    void handleFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float value,
                             CCBReader* pCCBReader) override;
    // "totalParticles"
    void handleIntegerProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int value,
                               CCBReader* pCCBReader) override;
    // "life", "startSize", "endSize", "startSpin", "endSpin", "angle", "speed", "tangentialAccel",
    // "radialAccel", "startRadius", "endRadius", "rotatePerSecond": the value and its variance.
    void handleFloatVarianceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float* values,
                                     CCBReader* pCCBReader) override;
    // "startColor", "endColor": the colour and its variance.
    void handleColor4VarianceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor4F* colors,
                                      CCBReader* pCCBReader) override;
    // "blendFunc"
    void handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccBlendFunc blendFunc,
                                 CCBReader* pCCBReader) override;
    // "texture"
    void handleTextureProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCTexture2D* pTexture,
                               CCBReader* pCCBReader) override;
};

}  // namespace engine::extension
