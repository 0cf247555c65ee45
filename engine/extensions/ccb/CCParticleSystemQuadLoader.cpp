// The loader of particle systems drawn as quads.
#include "CCParticleSystemQuadLoader.h"

#include "CCParticleSystemQuad.h"

#include <string>

namespace engine::extension {

namespace {

using ValueSetter = void (CCParticleSystem::*)(float);

// One row of the table: the property name as written in the scene file, and the setters that
// receive its value and its variance.
struct VarianceProperty {
    const char* name;
    ValueSetter value;
    ValueSetter variance;
};

// handleFloatVarianceProperty scans this table from the top and applies the first row whose name
// matches. Adding a row is enough to map a new variance name, and each name should appear only
// once.
const VarianceProperty kVarianceProperties[] = {
    {"life", &CCParticleSystem::setLife, &CCParticleSystem::setLifeVar},
    {"startSize", &CCParticleSystem::setStartSize, &CCParticleSystem::setStartSizeVar},
    {"endSize", &CCParticleSystem::setEndSize, &CCParticleSystem::setEndSizeVar},
    {"startSpin", &CCParticleSystem::setStartSpin, &CCParticleSystem::setStartSpinVar},
    {"endSpin", &CCParticleSystem::setEndSpin, &CCParticleSystem::setEndSpinVar},
    {"angle", &CCParticleSystem::setAngle, &CCParticleSystem::setAngleVar},
    {"speed", &CCParticleSystem::setSpeed, &CCParticleSystem::setSpeedVar},
    {"tangentialAccel", &CCParticleSystem::setTangentialAccel, &CCParticleSystem::setTangentialAccelVar},
    {"radialAccel", &CCParticleSystem::setRadialAccel, &CCParticleSystem::setRadialAccelVar},
    {"startRadius", &CCParticleSystem::setStartRadius, &CCParticleSystem::setStartRadiusVar},
    {"endRadius", &CCParticleSystem::setEndRadius, &CCParticleSystem::setEndRadiusVar},
    {"rotatePerSecond", &CCParticleSystem::setRotatePerSecond, &CCParticleSystem::setRotatePerSecondVar},
};

}  // namespace

CCParticleSystemQuadLoader* CCParticleSystemQuadLoader::create() {
    CCParticleSystemQuadLoader* ret = new CCParticleSystemQuadLoader();
    ret->autorelease();
    return ret;
}

// The parent and reader are not used; the sprite's look comes from the properties applied after
// creation.
CCNode* CCParticleSystemQuadLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    return CCParticleSystemQuad::create();
}

void CCParticleSystemQuadLoader::handleIntegerChoiceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                             int value, CCBReader* pCCBReader) {
    // The int from the file goes straight to setEmitterMode without a range check. Any other
    // choice name goes to the base handler.
    if (std::string(pPropertyName) == "emitterMode") {
        static_cast<CCParticleSystemQuad*>(pNode)->setEmitterMode(value);
    } else {
        CCNodeLoader::handleIntegerChoiceProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

void CCParticleSystemQuadLoader::handlePointProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                     CCPoint point, CCBReader* pCCBReader) {
    // The name is copied once into a std::string, so each test compares text rather than pointers.
    const std::string name = pPropertyName;
    if (name == "posVar") {
        static_cast<CCParticleSystemQuad*>(pNode)->setPosVar(point);
    } else if (name == "gravity") {
        static_cast<CCParticleSystemQuad*>(pNode)->setGravity(point);
    } else {
        CCNodeLoader::handlePointProperty(pNode, pParent, pPropertyName, point, pCCBReader);
    }
}

void CCParticleSystemQuadLoader::handleFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                     float value, CCBReader* pCCBReader) {
    const std::string name = pPropertyName;
    // Names matched here never reach the base handler, so they never become custom properties.
    if (name == "emissionRate") {
        static_cast<CCParticleSystemQuad*>(pNode)->setEmissionRate(value);
    } else if (name == "duration") {
        static_cast<CCParticleSystemQuad*>(pNode)->setDuration(value);
    } else {
        CCNodeLoader::handleFloatProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

void CCParticleSystemQuadLoader::handleIntegerProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                       int value, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "totalParticles") {
        // The file's int becomes the unsigned count, for example 200 stays 200.
        static_cast<CCParticleSystemQuad*>(pNode)->setTotalParticles(static_cast<unsigned int>(value));
    } else {
        CCNodeLoader::handleIntegerProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

void CCParticleSystemQuadLoader::handleFloatVarianceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                             float* values, CCBReader* pCCBReader) {
    const std::string name = pPropertyName;
    // values[0] is the value and values[1] its variance. For example, "life" with {2.0, 0.5} calls
    // setLife(2.0) and then setLifeVar(0.5).
    for (const VarianceProperty& property : kVarianceProperties) {
        if (name == property.name) {
            // The row's setters are pointers to CCParticleSystem members, called on the quad
            // system through the ->* operator.
            auto* system = static_cast<CCParticleSystemQuad*>(pNode);
            (system->*property.value)(values[0]);
            (system->*property.variance)(values[1]);
            // Returning here keeps a matched name away from the base handler below.
            return;
        }
    }
    // Only names missing from kVarianceProperties get here.
    CCNodeLoader::handleFloatVarianceProperty(pNode, pParent, pPropertyName, values, pCCBReader);
}

void CCParticleSystemQuadLoader::handleColor4VarianceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                              ccColor4F* colors, CCBReader* pCCBReader) {
    const std::string name = pPropertyName;
    auto* system = static_cast<CCParticleSystemQuad*>(pNode);
    // colors[0] is the colour and colors[1] its variance, set as a pair just like the float
    // variances.
    if (name == "startColor") {
        system->setStartColor(colors[0]);
        system->setStartColorVar(colors[1]);
    } else if (name == "endColor") {
        system->setEndColor(colors[0]);
        system->setEndColorVar(colors[1]);
    } else {
        CCNodeLoader::handleColor4VarianceProperty(pNode, pParent, pPropertyName, colors, pCCBReader);
    }
}

void CCParticleSystemQuadLoader::handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                         ccBlendFunc blendFunc, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "blendFunc") {
        // Only the exact name "blendFunc" is applied; any other name goes to the base.
        static_cast<CCParticleSystemQuad*>(pNode)->setBlendFunc(blendFunc);
    } else {
        CCNodeLoader::handleBlendFuncProperty(pNode, pParent, pPropertyName, blendFunc, pCCBReader);
    }
}

void CCParticleSystemQuadLoader::handleTextureProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                       CCTexture2D* pTexture, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "texture") {
        // The texture is passed on as given, with no null check here.
        static_cast<CCParticleSystemQuad*>(pNode)->setTexture(pTexture);
    } else {
        CCNodeLoader::handleTextureProperty(pNode, pParent, pPropertyName, pTexture, pCCBReader);
    }
}

}  // namespace engine::extension
