/*
 * Builds particle emitters from parsed definition dictionaries, cached by full file path, and runs
 * them on each scheduled update. initWithTotalParticles must run first: it allocates the fixed
 * particle array and resets the defaults that initWithDictionary then overwrites from the file.
 * That includes the texture, loaded by name from the definition's folder or else decoded from
 * embedded image data. Each update emits new particles at the emission rate, advances the live
 * ones in gravity or radius mode, and removes dead ones by moving the last live record into their
 * slot, so live particles always fill the front of the array. Per-particle output goes through
 * updateQuadWithParticle and postStep, which do nothing here; with a batch node set, each record's
 * atlasIndex names its quad in the batch's atlas and dead quads are hidden there.
 */
#include "CCParticleSystem.h"

#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "CCImage.h"
#include "CCParticleBatchNode.h"
#include "CCParticleSystemQuad.h"
#include "CCString.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "HostRandom.h"
#include "ZipUtils.h"
#include "base64.h"
#include "ccMacros.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// pi / 180 in single precision, the factor for emission angles and radius-mode rotation.
constexpr float kDegreesToRadians = 0.017453292f;

// A value in [-1, 1) from one draw of a 31-bit source, in single precision.
float randomMinus1To1() {
    // Halving leaves 31 bits, which are scaled by 2^-31 and mapped onto -1..1: a draw of 2^30
    // gives 0.5 and so 0.
    const auto draw = static_cast<float>(host::random().next() >> 1);
    return 2.0f * (draw * (1.0f / 2147483648.0f)) - 1.0f;
}

// A uniform spread around value: a life of 2 with variance 0.5 gives a value between 1.5 and 2.5.
float varied(float value, float variance) {
    return value + variance * randomMinus1To1();
}

float clamp01(float value) {
    return std::min(1.0f, std::max(0.0f, value));
}

// Missing keys read as 0, 0.0, false or the empty string, so a definition may leave any key out.
int intFor(CCDictionary* dict, const char* key) {
    const CCString* value = dict->valueForKey(key);
    return value != nullptr ? value->intValue() : 0;
}

float floatFor(CCDictionary* dict, const char* key) {
    const CCString* value = dict->valueForKey(key);
    return value != nullptr ? value->floatValue() : 0.0f;
}

bool boolFor(CCDictionary* dict, const char* key) {
    const CCString* value = dict->valueForKey(key);
    return value != nullptr && value->boolValue();
}

std::string stringFor(CCDictionary* dict, const char* key) {
    const CCString* value = dict->valueForKey(key);
    return value != nullptr ? std::string(value->getCString()) : std::string();
}

// Four keys under one prefix: "startColor" reads startColorRed, startColorGreen, startColorBlue
// and startColorAlpha.
ccColor4F colorFor(CCDictionary* dict, const char* prefix) {
    const std::string p(prefix);
    return ccColor4F{floatFor(dict, (p + "Red").c_str()), floatFor(dict, (p + "Green").c_str()),
                     floatFor(dict, (p + "Blue").c_str()), floatFor(dict, (p + "Alpha").c_str())};
}

bool sameBlend(ccBlendFunc a, ccBlendFunc b) {
    return a.src == b.src && a.dst == b.dst;
}

// Parsed definition files by full path. Reading and parsing a definition costs more than the rest
// of making a system, and a cascade starts the same few effects dozens of times; the texture was
// already shared through the texture cache. A file that cannot be read is not kept, so it is
// tried again the next time.
CCDictionary* s_definitions = nullptr;  // owned; full path -> CCDictionary (retained by the table)

// The parsed definition at fullPath, read on first use; null when it cannot be read. The table
// keeps the reference: initWithDictionary only reads the dictionary.
CCDictionary* cachedDefinition(const std::string& fullPath) {
    if (s_definitions != nullptr) {
        if (auto* found = dynamic_cast<CCDictionary*>(s_definitions->objectForKey(fullPath))) return found;
    }
    // The load hands back a reference that the table's setObject retains; dropping ours leaves the
    // table as the only owner, so the returned dictionary lives until purgeCachedData.
    CCDictionary* dict = CCDictionary::createWithContentsOfFileRetained(fullPath.c_str());
    if (dict == nullptr) return nullptr;
    if (s_definitions == nullptr) s_definitions = new CCDictionary();
    s_definitions->setObject(dict, fullPath);
    dict->release();
    return dict;
}

}  // namespace

CCParticleSystem::CCParticleSystem()
    : m_fElapsed(0),
      m_tGravity(CCPointZero),
      m_fSpeed(0),
      m_fSpeedVar(0),
      m_fTangentialAccel(0),
      m_fTangentialAccelVar(0),
      m_fRadialAccel(0),
      m_fRadialAccelVar(0),
      m_bRotationIsDir(false),
      m_fStartRadius(0),
      m_fStartRadiusVar(0),
      m_fEndRadius(0),
      m_fEndRadiusVar(0),
      m_fRotatePerSecond(0),
      m_fRotatePerSecondVar(0),
      m_pParticles(nullptr),
      m_fEmitCounter(0),
      m_uParticleIdx(0),
      m_pBatchNode(nullptr),
      m_uAtlasIndex(0),
      m_bTransformSystemDirty(false),
      m_uAllocatedParticles(0),
      m_bIsActive(true),
      m_uParticleCount(0),
      m_fDuration(0),
      m_tSourcePosition(CCPointZero),
      m_tPosVar(CCPointZero),
      m_fLife(0),
      m_fLifeVar(0),
      m_fAngle(0),
      m_fAngleVar(0),
      m_fStartSize(0),
      m_fStartSizeVar(0),
      m_fEndSize(0),
      m_fEndSizeVar(0),
      m_tStartColor{0, 0, 0, 0},
      m_tStartColorVar{0, 0, 0, 0},
      m_tEndColor{0, 0, 0, 0},
      m_tEndColorVar{0, 0, 0, 0},
      m_fStartSpin(0),
      m_fStartSpinVar(0),
      m_fEndSpin(0),
      m_fEndSpinVar(0),
      m_fEmissionRate(0),
      m_uTotalParticles(0),
      m_pTexture(nullptr),
      m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_bOpacityModifyRGB(false),
      m_ePositionType(kCCPositionTypeFree),
      m_bIsAutoRemoveOnFinish(false),
      m_nEmitterMode(kCCParticleModeGravity) {}

// The array came from calloc in initWithTotalParticles, and the texture reference was taken by
// setTexture.
CCParticleSystem::~CCParticleSystem() {
    CC_SAFE_FREE(m_pParticles);
    CC_SAFE_RELEASE(m_pTexture);
}

// 150 particles in gravity mode; nothing is emitted until an emission rate is set, since the
// constructor leaves it at 0.
bool CCParticleSystem::init() {
    return initWithTotalParticles(150);
}

bool CCParticleSystem::initWithFile(const char* plistFile) {
    if (plistFile == nullptr) return false;
    // The full path keys the cache, so each later system made from the same path skips reading and
    // parsing.
    m_sPlistFile = CCFileUtils::sharedFileUtils()->fullPathForFilename(plistFile);
    CCDictionary* dict = cachedDefinition(m_sPlistFile);
    if (dict == nullptr) return false;
    const std::string name(plistFile);
    const size_t slash = name.rfind('/');
    // The folder is cut from the name as given, with the slash kept: "fx/fire.plist" gives "fx/",
    // and a bare name gives "".
    const std::string dirname = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    return initWithDictionary(dict, dirname.c_str());
}

// Dropping the table releases every cached definition; systems already made are unaffected, since
// initWithDictionary copied their values out.
void CCParticleSystem::purgeCachedData() {
    if (s_definitions != nullptr) {
        s_definitions->removeAllObjects();
        CC_SAFE_RELEASE_NULL(s_definitions);
    }
}

bool CCParticleSystem::initWithDictionary(CCDictionary* dict, const char* dirname) {
    if (dict == nullptr) return false;
    // This must come first: it resets blend, position type and emitter mode, which the reads below
    // then overwrite. A negative maxParticles becomes a huge unsigned count, which the cap
    // refuses.
    if (!initWithTotalParticles(static_cast<unsigned int>(intFor(dict, "maxParticles")))) return false;

    m_fAngle = floatFor(dict, "angle");
    m_fAngleVar = floatFor(dict, "angleVariance");
    m_fDuration = floatFor(dict, "duration");
    // GL blend factors stored as numbers; a missing key gives 0, which is GL_ZERO.
    m_tBlendFunc.src = static_cast<GLenum>(intFor(dict, "blendFuncSource"));
    m_tBlendFunc.dst = static_cast<GLenum>(intFor(dict, "blendFuncDestination"));
    m_tStartColor = colorFor(dict, "startColor");
    m_tStartColorVar = colorFor(dict, "startColorVariance");
    m_tEndColor = colorFor(dict, "finishColor");
    m_tEndColorVar = colorFor(dict, "finishColorVariance");
    m_fStartSize = floatFor(dict, "startParticleSize");
    m_fStartSizeVar = floatFor(dict, "startParticleSizeVariance");
    m_fEndSize = floatFor(dict, "finishParticleSize");
    m_fEndSizeVar = floatFor(dict, "finishParticleSizeVariance");
    // The file's source position becomes the node position; m_tSourcePosition keeps its default.
    setPosition(CCPoint(floatFor(dict, "sourcePositionx"), floatFor(dict, "sourcePositiony")));
    m_tPosVar = CCPoint(floatFor(dict, "sourcePositionVariancex"), floatFor(dict, "sourcePositionVariancey"));
    m_fStartSpin = floatFor(dict, "rotationStart");
    m_fStartSpinVar = floatFor(dict, "rotationStartVariance");
    m_fEndSpin = floatFor(dict, "rotationEnd");
    m_fEndSpinVar = floatFor(dict, "rotationEndVariance");
    m_nEmitterMode = intFor(dict, "emitterType");

    if (m_nEmitterMode == kCCParticleModeGravity) {
        m_tGravity = CCPoint(floatFor(dict, "gravityx"), floatFor(dict, "gravityy"));
        m_fSpeed = floatFor(dict, "speed");
        m_fSpeedVar = floatFor(dict, "speedVariance");
        m_fRadialAccel = floatFor(dict, "radialAcceleration");
        m_fRadialAccelVar = floatFor(dict, "radialAccelVariance");
        m_fTangentialAccel = floatFor(dict, "tangentialAcceleration");
        m_fTangentialAccelVar = floatFor(dict, "tangentialAccelVariance");
        m_bRotationIsDir = boolFor(dict, "rotationIsDir");
    } else if (m_nEmitterMode == kCCParticleModeRadius) {
        // maxRadius is where a particle starts and minRadius where it ends; the end has no
        // variance.
        m_fStartRadius = floatFor(dict, "maxRadius");
        m_fStartRadiusVar = floatFor(dict, "maxRadiusVariance");
        m_fEndRadius = floatFor(dict, "minRadius");
        m_fEndRadiusVar = 0;
        m_fRotatePerSecond = floatFor(dict, "rotatePerSecond");
        m_fRotatePerSecondVar = floatFor(dict, "rotatePerSecondVariance");
    } else {
        // An unknown emitterType fails the init, after the shared settings above have already been
        // written.
        return false;
    }

    m_fLife = floatFor(dict, "particleLifespan");
    m_fLifeVar = floatFor(dict, "particleLifespanVariance");
    // One full set of particles per lifespan: 100 particles living 2 seconds give 50 per second,
    // so the system fills up at about the time the first ones die.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;

    // A batch supplies the texture of all its systems.
    if (m_pBatchNode != nullptr) return true;

    m_bOpacityModifyRGB = false;

    // The texture always comes from the definition's own folder, whatever folder its name says.
    const std::string dir = dirname != nullptr ? dirname : "";
    std::string textureName = stringFor(dict, "textureFileName");
    const bool named = !textureName.empty();
    const size_t slash = textureName.rfind('/');
    if (slash != std::string::npos) {
        // With dir "fx/": "art/spark.png" becomes "fx/spark.png", "fx/spark.png" stays as it is,
        // and "spark.png" becomes "fx/spark.png". An empty name becomes just dir, but named keeps
        // it from being loaded.
        if (textureName.compare(0, slash + 1, dir) != 0) textureName = dir + textureName.substr(slash + 1);
    } else {
        textureName = dir + textureName;
    }

    CCTexture2D* texture = nullptr;
    if (named) {
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        // The popup-notify setting is off only around this one load and is restored after it; a
        // failed load falls through to the embedded data below.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        texture = CCTextureCache::sharedTextureCache()->addImage(textureName.c_str());
        files->setPopupNotify(notify);
    }
    if (texture != nullptr) {
        setTexture(texture);
        return true;
    }

    const std::string imageData = stringFor(dict, "textureImageData");
    // No loadable file and no embedded data still succeeds, with no texture.
    if (imageData.empty()) return true;

    // Embedded data is base64 text of compressed image bytes: it is decoded, inflated, then read
    // as an image of any known format. Each failed step frees what it holds and fails the init.
    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(imageData.data()),
                                           static_cast<unsigned int>(imageData.size()), &decoded);
    if (decoded == nullptr || decodedLength <= 0) {
        delete[] decoded;
        return false;
    }
    unsigned char* inflated = nullptr;
    const int inflatedLength = ZipUtils::inflateMemory(decoded, static_cast<unsigned int>(decodedLength), &inflated);
    delete[] decoded;
    if (inflated == nullptr || inflatedLength <= 0) {
        delete[] inflated;
        return false;
    }
    auto* image = new CCImage();
    const bool decodedImage = image->initWithImageData(inflated, inflatedLength, kCCImageFormatUnknown);
    delete[] inflated;
    if (!decodedImage) {
        image->release();
        return false;
    }
    // The decoded image goes into the texture cache with textureName as its key.
    texture = CCTextureCache::sharedTextureCache()->addUIImage(image, textureName.c_str());
    image->release();
    if (texture == nullptr) return false;
    setTexture(texture);
    return true;
}

bool CCParticleSystem::initWithTotalParticles(unsigned int numberOfParticles) {
    // Counts come from files: the cap is checked before anything is allocated for them.
    CC_FAIL_IF(numberOfParticles > kCCParticleQuadMaxParticles, false,
               "%u particles asked for; a system holds at most %u, so split the effect", numberOfParticles,
               kCCParticleQuadMaxParticles);
    m_uTotalParticles = numberOfParticles;
    CC_SAFE_FREE(m_pParticles);
    m_uAllocatedParticles = 0;
    m_uParticleCount = 0;
    // At least one record is allocated, so zero particles still give a non-null array;
    // m_uAllocatedParticles then stays 0, and getParticle returns null for every index.
    m_pParticles = static_cast<ccParticle*>(calloc(std::max(1u, numberOfParticles), sizeof(ccParticle)));
    if (m_pParticles == nullptr) return false;
    m_uAllocatedParticles = numberOfParticles;
    if (m_pBatchNode != nullptr) {
        // Only with a batch already set: record i owns quad i of the system's atlas range.
        for (unsigned int i = 0; i < m_uTotalParticles; ++i) m_pParticles[i].atlasIndex = i;
    }
    m_bIsActive = true;
    m_tBlendFunc = ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_ePositionType = kCCPositionTypeFree;
    m_nEmitterMode = kCCParticleModeGravity;
    m_bIsAutoRemoveOnFinish = false;
    m_bTransformSystemDirty = false;
    scheduleUpdateWithPriority(1);
    return true;
}

bool CCParticleSystem::addParticle() {
    if (isFull()) return false;
    initParticle(&m_pParticles[m_uParticleCount]);
    ++m_uParticleCount;
    return true;
}

void CCParticleSystem::initParticle(ccParticle* particle) {
    // Lifetime is never below 0; every per-second delta below divides by it.
    particle->timeToLive = std::max(0.0f, varied(m_fLife, m_fLifeVar));

    particle->pos.x = varied(m_tSourcePosition.x, m_tPosVar.x);
    particle->pos.y = varied(m_tSourcePosition.y, m_tPosVar.y);

    ccColor4F start;
    start.r = clamp01(varied(m_tStartColor.r, m_tStartColorVar.r));
    start.g = clamp01(varied(m_tStartColor.g, m_tStartColorVar.g));
    start.b = clamp01(varied(m_tStartColor.b, m_tStartColorVar.b));
    start.a = clamp01(varied(m_tStartColor.a, m_tStartColorVar.a));
    ccColor4F end;
    end.r = clamp01(varied(m_tEndColor.r, m_tEndColorVar.r));
    end.g = clamp01(varied(m_tEndColor.g, m_tEndColorVar.g));
    end.b = clamp01(varied(m_tEndColor.b, m_tEndColorVar.b));
    end.a = clamp01(varied(m_tEndColor.a, m_tEndColorVar.a));
    const float ttl = particle->timeToLive;
    particle->color = start;
    // Each delta is the change per second of life: start alpha 1, end alpha 0 and a life of 2
    // seconds give -0.5.
    particle->deltaColor.r = (end.r - start.r) / ttl;
    particle->deltaColor.g = (end.g - start.g) / ttl;
    particle->deltaColor.b = (end.b - start.b) / ttl;
    particle->deltaColor.a = (end.a - start.a) / ttl;

    particle->size = std::max(0.0f, varied(m_fStartSize, m_fStartSizeVar));
    // The end-size marker keeps the size constant instead of drawing an end size.
    if (m_fEndSize == kCCParticleStartSizeEqualToEndSize) {
        particle->deltaSize = 0;
    } else {
        const float endSize = std::max(0.0f, varied(m_fEndSize, m_fEndSizeVar));
        particle->deltaSize = (endSize - particle->size) / ttl;
    }

    const float startSpin = varied(m_fStartSpin, m_fStartSpinVar);
    const float endSpin = varied(m_fEndSpin, m_fEndSpinVar);
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / ttl;

    // Records where the emitter was at birth (its world position when free, its node position when
    // relative); update uses it to leave the particle behind as the emitter moves. Other position
    // types leave startPos as it was.
    if (m_ePositionType == kCCPositionTypeFree) {
        particle->startPos = convertToWorldSpace(CCPointZero);
    } else if (m_ePositionType == kCCPositionTypeRelative) {
        particle->startPos = m_obPosition;
    }

    const float a = varied(m_fAngle, m_fAngleVar) * kDegreesToRadians;

    if (m_nEmitterMode != kCCParticleModeGravity) {
        const float startRadius = varied(m_fStartRadius, m_fStartRadiusVar);
        const float endRadius = varied(m_fEndRadius, m_fEndRadiusVar);
        particle->radius = startRadius;
        // The same marker idea for the radius: an end radius equal to the marker keeps the radius
        // at its start value.
        particle->deltaRadius =
            m_fEndRadius == kCCParticleStartRadiusEqualToEndRadius ? 0.0f : (endRadius - startRadius) / ttl;
        particle->angle = a;
        // degreesPerSecond holds radians per second: the degrees from the definition are converted
        // here.
        particle->degreesPerSecond = varied(m_fRotatePerSecond, m_fRotatePerSecondVar) * kDegreesToRadians;
    } else {
        const CCPoint v(cosf(a), sinf(a));
        const float s = varied(m_fSpeed, m_fSpeedVar);
        // Velocity is the unit vector at angle a times the speed: angle 90 and speed 100 give
        // about (0, 100).
        particle->dir = CCPoint(v.x * s, v.y * s);
        particle->radialAccel = varied(m_fRadialAccel, m_fRadialAccelVar);
        particle->tangentialAccel = varied(m_fTangentialAccel, m_fTangentialAccelVar);
        // The heading in degrees, negated: a velocity of (0, 100) gives an atan2 of pi/2 and a
        // rotation of -90.
        if (m_bRotationIsDir) particle->rotation = -57.29578f * atan2f(particle->dir.y, particle->dir.x);
    }
}

void CCParticleSystem::resetSystem() {
    m_bIsActive = true;
    m_fElapsed = 0;
    // Each live particle gets 0 time to live, so the next visible update removes them all;
    // emission starts again from an elapsed time of 0.
    for (unsigned int i = 0; i < m_uParticleCount; ++i) m_pParticles[i].timeToLive = 0;
}

void CCParticleSystem::stopSystem() {
    m_bIsActive = false;
    // Only emission stops; live particles run out their lives.
    m_fElapsed = m_fDuration;
    m_fEmitCounter = 0;
}

bool CCParticleSystem::isFull() {
    return m_uParticleCount == m_uTotalParticles;
}

ccParticle* CCParticleSystem::getParticle(unsigned int index) {
    // Bounded by the allocated records, not the live count, so it can return a dead record.
    return index < m_uAllocatedParticles ? &m_pParticles[index] : nullptr;
}

void CCParticleSystem::update(float dt) {
    if (m_bIsActive && m_fEmissionRate != 0) {
        // rate is seconds per particle. At 50 per second it is 0.02; with dt 1/60 the first frame
        // counts 0.0167 and emits nothing, and the second reaches 0.0333, emits one and keeps
        // 0.0133.
        const float rate = 1.0f / m_fEmissionRate;
        // While the system is full the counter does not grow, so freed slots are not filled by a
        // burst of saved-up time.
        if (m_uParticleCount < m_uTotalParticles) {
            m_fEmitCounter += dt;
            while (m_uParticleCount < m_uTotalParticles && m_fEmitCounter > rate) {
                addParticle();
                m_fEmitCounter -= rate;
            }
        }
        m_fElapsed += dt;
        // Unless the duration is the infinite marker, passing it stops emission.
        if (m_fDuration != kCCParticleDurationInfinity && m_fDuration < m_fElapsed) stopSystem();
    }

    m_uParticleIdx = 0;
    CCPoint currentPosition = CCPointZero;
    if (m_ePositionType == kCCPositionTypeFree) {
        currentPosition = convertToWorldSpace(CCPointZero);
    } else if (m_ePositionType == kCCPositionTypeRelative) {
        currentPosition = m_obPosition;
    }

    // An invisible system neither moves nor removes its particles, and they do not age.
    if (m_bVisible) {
        while (m_uParticleIdx < m_uParticleCount) {
            ccParticle* p = &m_pParticles[m_uParticleIdx];
            p->timeToLive -= dt;
            if (p->timeToLive > 0) {
                if (m_nEmitterMode == kCCParticleModeGravity) {
                    CCPoint radial = CCPointZero;
                    // Radial is the unit vector from the emitter to the particle; at the emitter
                    // itself it stays zero, which avoids dividing by a zero length.
                    if (p->pos.x != 0 || p->pos.y != 0) {
                        const float length = sqrtf(p->pos.x * p->pos.x + p->pos.y * p->pos.y);
                        radial = CCPoint(p->pos.x / length, p->pos.y / length);
                    }
                    // Tangential is radial turned a quarter counter-clockwise, scaled by the
                    // particle's tangential acceleration.
                    CCPoint tangential(-radial.y * p->tangentialAccel, radial.x * p->tangentialAccel);
                    radial = CCPoint(radial.x * p->radialAccel, radial.y * p->radialAccel);
                    p->dir.x += (radial.x + tangential.x + m_tGravity.x) * dt;
                    p->dir.y += (radial.y + tangential.y + m_tGravity.y) * dt;
                    // Velocity is updated first, and the position then moves with the new
                    // velocity.
                    p->pos.x += p->dir.x * dt;
                    p->pos.y += p->dir.y * dt;
                } else {
                    p->angle += p->degreesPerSecond * dt;
                    p->radius += p->deltaRadius * dt;
                    // The position is recomputed from angle and radius, not accumulated; at angle
                    // 0 it is (-radius, 0).
                    p->pos.x = -cosf(p->angle) * p->radius;
                    p->pos.y = -sinf(p->angle) * p->radius;
                }
                p->color.r += p->deltaColor.r * dt;
                p->color.g += p->deltaColor.g * dt;
                p->color.b += p->deltaColor.b * dt;
                p->color.a += p->deltaColor.a * dt;
                // Size is kept at 0 or above; colours are not clamped here.
                p->size = std::max(0.0f, p->size + p->deltaSize * dt);
                p->rotation += p->deltaRotation * dt;

                CCPoint newPosition = p->pos;
                if (m_ePositionType == kCCPositionTypeFree || m_ePositionType == kCCPositionTypeRelative) {
                    // Shifted back by how far the emitter has moved since birth, so particles stay
                    // where they were emitted: pos x 10, startPos x 100 and the emitter now at 150
                    // give 10 - 50 = -40.
                    newPosition = CCPoint(p->pos.x - (currentPosition.x - p->startPos.x),
                                          p->pos.y - (currentPosition.y - p->startPos.y));
                }
                if (m_pBatchNode != nullptr) {
                    // Inside a batch, the node's own position is added to the quad position.
                    newPosition.x += m_obPosition.x;
                    newPosition.y += m_obPosition.y;
                }
                updateQuadWithParticle(p, newPosition);
                ++m_uParticleIdx;
            } else {
                const unsigned int deadAtlasIndex = p->atlasIndex;
                // The last live record moves into the dead slot and m_uParticleIdx does not
                // advance, so the moved record is handled in this same pass.
                if (m_uParticleIdx != m_uParticleCount - 1) *p = m_pParticles[m_uParticleCount - 1];
                // The dead quad is hidden, and its atlas index goes to the vacated last record;
                // the two records trade indices, so each index stays with exactly one record.
                if (m_pBatchNode != nullptr) {
                    m_pBatchNode->disableParticle(m_uAtlasIndex + deadAtlasIndex);
                    m_pParticles[m_uParticleCount - 1].atlasIndex = deadAtlasIndex;
                }
                --m_uParticleCount;
                if (m_uParticleCount == 0 && m_bIsAutoRemoveOnFinish) {
                    unscheduleUpdate();
                    // The parent may hold the last reference: the pool keeps the system alive
                    // until after this step has returned, however the update was called.
                    retain();
                    if (m_pParent != nullptr) m_pParent->removeChildWithCleanup(this, true);
                    autorelease();
                    // The rest of this update, postStep included, is skipped.
                    return;
                }
            }
        }
        // Cleared only after a visible pass, so a scale or rotation set while the system is
        // invisible stays marked.
        m_bTransformSystemDirty = false;
    }

    // With a batch, postStep is not called here.
    if (m_pBatchNode == nullptr) postStep();
}

void CCParticleSystem::updateWithNoTime() {
    update(0.0f);
}

// Does nothing here; update calls it once per live particle, with the position ready for drawing.
void CCParticleSystem::updateQuadWithParticle(ccParticle* particle, const CCPoint& newPosition) {
    CC_UNUSED_PARAM(particle);
    CC_UNUSED_PARAM(newPosition);
}

// Does nothing here; update calls it at the end of each step when there is no batch.
void CCParticleSystem::postStep() {}

void CCParticleSystem::updateBlendFunc() {
    if (m_pTexture == nullptr) return;
    const bool premultiplied = m_pTexture->hasPremultipliedAlpha();
    m_bOpacityModifyRGB = false;
    // Only the default blend is adjusted: a premultiplied texture keeps it and has its colours
    // scaled by opacity, and any other texture switches to source-alpha blending. Any other blend
    // is kept, and opacityModifyRGB stays false.
    if (m_tBlendFunc.src == GL_ONE && m_tBlendFunc.dst == GL_ONE_MINUS_SRC_ALPHA) {
        if (premultiplied) {
            m_bOpacityModifyRGB = true;
        } else {
            m_tBlendFunc = ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        }
    }
}

void CCParticleSystem::setScaleX(float fScaleX) {
    // Marks the transform dirty; update clears the flag after its next visible pass.
    m_bTransformSystemDirty = true;
    CCNode::setScaleX(fScaleX);
}
void CCParticleSystem::setScaleY(float fScaleY) {
    m_bTransformSystemDirty = true;
    CCNode::setScaleY(fScaleY);
}
void CCParticleSystem::setScale(float fScale) {
    m_bTransformSystemDirty = true;
    CCNode::setScale(fScale);
}
void CCParticleSystem::setRotation(float fRotation) {
    m_bTransformSystemDirty = true;
    CCNode::setRotation(fRotation);
}

CCParticleBatchNode* CCParticleSystem::getBatchNode() {
    return m_pBatchNode;
}
void CCParticleSystem::setBatchNode(CCParticleBatchNode* batchNode) {
    if (m_pBatchNode == batchNode) return;
    // Each record is given its own quad, record i to quad i, bounded by both counts since the
    // total can be set above what was allocated.
    m_pBatchNode = batchNode;
    if (batchNode != nullptr) {
        for (unsigned int i = 0; i < m_uTotalParticles && i < m_uAllocatedParticles; ++i) {
            m_pParticles[i].atlasIndex = i;
        }
    }
}
unsigned int CCParticleSystem::getAtlasIndex() {
    return m_uAtlasIndex;
}
void CCParticleSystem::setAtlasIndex(unsigned int index) {
    // The base of this system's quads in the batch atlas; a dead particle's quad is this plus its
    // atlasIndex.
    m_uAtlasIndex = index;
}
unsigned int CCParticleSystem::getParticleCount() {
    // Live particles, which sit at the front of the array.
    return m_uParticleCount;
}
float CCParticleSystem::getDuration() {
    return m_fDuration;
}
void CCParticleSystem::setDuration(float duration) {
    m_fDuration = duration;
}
const CCPoint& CCParticleSystem::getSourcePosition() {
    return m_tSourcePosition;
}
void CCParticleSystem::setSourcePosition(const CCPoint& position) {
    m_tSourcePosition = position;
}
const CCPoint& CCParticleSystem::getPosVar() {
    return m_tPosVar;
}
void CCParticleSystem::setPosVar(const CCPoint& posVar) {
    m_tPosVar = posVar;
}
float CCParticleSystem::getLife() {
    return m_fLife;
}
void CCParticleSystem::setLife(float life) {
    // Read only when a particle is born; the emission rate is not recomputed from it.
    m_fLife = life;
}
float CCParticleSystem::getLifeVar() {
    return m_fLifeVar;
}
void CCParticleSystem::setLifeVar(float lifeVar) {
    m_fLifeVar = lifeVar;
}
float CCParticleSystem::getAngle() {
    return m_fAngle;
}
void CCParticleSystem::setAngle(float angle) {
    m_fAngle = angle;
}
float CCParticleSystem::getAngleVar() {
    return m_fAngleVar;
}
void CCParticleSystem::setAngleVar(float angleVar) {
    m_fAngleVar = angleVar;
}
const CCPoint& CCParticleSystem::getGravity() {
    return m_tGravity;
}
void CCParticleSystem::setGravity(const CCPoint& gravity) {
    m_tGravity = gravity;
}
float CCParticleSystem::getSpeed() {
    return m_fSpeed;
}
void CCParticleSystem::setSpeed(float speed) {
    m_fSpeed = speed;
}
float CCParticleSystem::getSpeedVar() {
    return m_fSpeedVar;
}
void CCParticleSystem::setSpeedVar(float speedVar) {
    m_fSpeedVar = speedVar;
}
float CCParticleSystem::getTangentialAccel() {
    return m_fTangentialAccel;
}
void CCParticleSystem::setTangentialAccel(float accel) {
    m_fTangentialAccel = accel;
}
float CCParticleSystem::getTangentialAccelVar() {
    return m_fTangentialAccelVar;
}
void CCParticleSystem::setTangentialAccelVar(float accelVar) {
    m_fTangentialAccelVar = accelVar;
}
float CCParticleSystem::getRadialAccel() {
    return m_fRadialAccel;
}
void CCParticleSystem::setRadialAccel(float accel) {
    m_fRadialAccel = accel;
}
float CCParticleSystem::getRadialAccelVar() {
    return m_fRadialAccelVar;
}
void CCParticleSystem::setRadialAccelVar(float accelVar) {
    m_fRadialAccelVar = accelVar;
}
bool CCParticleSystem::getRotationIsDir() {
    return m_bRotationIsDir;
}
void CCParticleSystem::setRotationIsDir(bool rotationIsDir) {
    m_bRotationIsDir = rotationIsDir;
}
float CCParticleSystem::getStartRadius() {
    return m_fStartRadius;
}
void CCParticleSystem::setStartRadius(float radius) {
    m_fStartRadius = radius;
}
float CCParticleSystem::getStartRadiusVar() {
    return m_fStartRadiusVar;
}
void CCParticleSystem::setStartRadiusVar(float radiusVar) {
    m_fStartRadiusVar = radiusVar;
}
float CCParticleSystem::getEndRadius() {
    return m_fEndRadius;
}
void CCParticleSystem::setEndRadius(float radius) {
    m_fEndRadius = radius;
}
float CCParticleSystem::getEndRadiusVar() {
    return m_fEndRadiusVar;
}
void CCParticleSystem::setEndRadiusVar(float radiusVar) {
    m_fEndRadiusVar = radiusVar;
}
float CCParticleSystem::getRotatePerSecond() {
    return m_fRotatePerSecond;
}
void CCParticleSystem::setRotatePerSecond(float degrees) {
    m_fRotatePerSecond = degrees;
}
float CCParticleSystem::getRotatePerSecondVar() {
    return m_fRotatePerSecondVar;
}
void CCParticleSystem::setRotatePerSecondVar(float degrees) {
    m_fRotatePerSecondVar = degrees;
}
bool CCParticleSystem::isActive() {
    return m_bIsActive;
}
bool CCParticleSystem::isBlendAdditive() {
    // Only SRC_ALPHA with ONE counts as additive.
    return m_tBlendFunc.src == GL_SRC_ALPHA && m_tBlendFunc.dst == GL_ONE;
}
void CCParticleSystem::setBlendAdditive(bool additive) {
    // Sets the blend directly, without updateBlendFunc: non-additive picks the premultiplied form
    // when there is no texture or when the texture is premultiplied.
    if (additive) {
        m_tBlendFunc = ccBlendFunc{GL_SRC_ALPHA, GL_ONE};
    } else if (m_pTexture == nullptr || m_pTexture->hasPremultipliedAlpha()) {
        m_tBlendFunc = ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    } else {
        m_tBlendFunc = ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}
float CCParticleSystem::getStartSize() {
    return m_fStartSize;
}
void CCParticleSystem::setStartSize(float size) {
    m_fStartSize = size;
}
float CCParticleSystem::getStartSizeVar() {
    return m_fStartSizeVar;
}
void CCParticleSystem::setStartSizeVar(float sizeVar) {
    m_fStartSizeVar = sizeVar;
}
float CCParticleSystem::getEndSize() {
    return m_fEndSize;
}
void CCParticleSystem::setEndSize(float size) {
    m_fEndSize = size;
}
float CCParticleSystem::getEndSizeVar() {
    return m_fEndSizeVar;
}
void CCParticleSystem::setEndSizeVar(float sizeVar) {
    m_fEndSizeVar = sizeVar;
}
const ccColor4F& CCParticleSystem::getStartColor() {
    return m_tStartColor;
}
void CCParticleSystem::setStartColor(const ccColor4F& color) {
    m_tStartColor = color;
}
const ccColor4F& CCParticleSystem::getStartColorVar() {
    return m_tStartColorVar;
}
void CCParticleSystem::setStartColorVar(const ccColor4F& color) {
    m_tStartColorVar = color;
}
const ccColor4F& CCParticleSystem::getEndColor() {
    return m_tEndColor;
}
void CCParticleSystem::setEndColor(const ccColor4F& color) {
    m_tEndColor = color;
}
const ccColor4F& CCParticleSystem::getEndColorVar() {
    return m_tEndColorVar;
}
void CCParticleSystem::setEndColorVar(const ccColor4F& color) {
    m_tEndColorVar = color;
}
float CCParticleSystem::getStartSpin() {
    return m_fStartSpin;
}
void CCParticleSystem::setStartSpin(float spin) {
    m_fStartSpin = spin;
}
float CCParticleSystem::getStartSpinVar() {
    return m_fStartSpinVar;
}
void CCParticleSystem::setStartSpinVar(float spinVar) {
    m_fStartSpinVar = spinVar;
}
float CCParticleSystem::getEndSpin() {
    return m_fEndSpin;
}
void CCParticleSystem::setEndSpin(float spin) {
    m_fEndSpin = spin;
}
float CCParticleSystem::getEndSpinVar() {
    return m_fEndSpinVar;
}
void CCParticleSystem::setEndSpinVar(float spinVar) {
    m_fEndSpinVar = spinVar;
}
float CCParticleSystem::getEmissionRate() {
    return m_fEmissionRate;
}
void CCParticleSystem::setEmissionRate(float rate) {
    // Particles per second; 0 stops emission in update.
    m_fEmissionRate = rate;
}
unsigned int CCParticleSystem::getTotalParticles() {
    return m_uTotalParticles;
}
void CCParticleSystem::setTotalParticles(unsigned int total) {
    // Changes only the cap on live particles; the array keeps the size that initWithTotalParticles
    // gave it.
    m_uTotalParticles = total;
}
CCTexture2D* CCParticleSystem::getTexture() {
    return m_pTexture;
}
void CCParticleSystem::setTexture(CCTexture2D* texture) {
    // Retains the new texture before releasing the old one, then adjusts the blend to the new
    // texture's alpha.
    if (m_pTexture == texture) return;
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
    updateBlendFunc();
}
ccBlendFunc CCParticleSystem::getBlendFunc() {
    return m_tBlendFunc;
}
void CCParticleSystem::setBlendFunc(ccBlendFunc blendFunc) {
    // An equal blend skips the adjustment; another may be changed at once: ONE,
    // ONE_MINUS_SRC_ALPHA set with a non-premultiplied texture reads back as SRC_ALPHA,
    // ONE_MINUS_SRC_ALPHA.
    if (sameBlend(m_tBlendFunc, blendFunc)) return;
    m_tBlendFunc = blendFunc;
    updateBlendFunc();
}
bool CCParticleSystem::getOpacityModifyRGB() {
    return m_bOpacityModifyRGB;
}
void CCParticleSystem::setOpacityModifyRGB(bool modify) {
    // Overwritten whenever updateBlendFunc runs with a texture set.
    m_bOpacityModifyRGB = modify;
}
int CCParticleSystem::getPositionType() {
    return m_ePositionType;
}
void CCParticleSystem::setPositionType(int type) {
    // Read when a particle is born, for its startPos, and by update for the current emitter
    // position.
    m_ePositionType = type;
}
bool CCParticleSystem::isAutoRemoveOnFinish() {
    return m_bIsAutoRemoveOnFinish;
}
void CCParticleSystem::setAutoRemoveOnFinish(bool autoRemove) {
    m_bIsAutoRemoveOnFinish = autoRemove;
}
int CCParticleSystem::getEmitterMode() {
    return m_nEmitterMode;
}
void CCParticleSystem::setEmitterMode(int mode) {
    // initParticle fills only the fields of the mode in force at birth, while update moves every
    // live particle by the current mode.
    m_nEmitterMode = mode;
}

}  // namespace engine
