// The particle emitter node: a fixed pool of particle records, emitted at a rate, aged and moved
// once per frame in gravity or radius mode, each handed with its drawing position to a renderer
// hook. Systems are read from particle-definition property lists or set up field by field.
#pragma once

#include "CCGeometry.h"
#include "CCNode.h"
#include "CCTextureProtocol.h"
#include "ccColorTypes.h"
#include "ccVertexTypes.h"

#include <string>

namespace engine {

class CCDictionary;
class CCParticleBatchNode;
class CCTexture2D;

// One particle; both the gravity and the radius part are always present.
struct ccParticle {
    CCPoint pos;       // relative to the emitter
    CCPoint startPos;  // the emitter's reference position at emission
    ccColor4F color;
    ccColor4F deltaColor;  // per second
    float size;            // pixels of the quad side
    float deltaSize;       // per second
    float rotation;        // degrees
    float deltaRotation;   // degrees per second
    float timeToLive;      // seconds
    unsigned int atlasIndex;
    // Gravity mode.
    CCPoint dir;  // points per second
    float radialAccel;
    float tangentialAccel;
    // Radius mode.
    float angle;             // radians
    float degreesPerSecond;  // radians per second, despite the name
    float radius;
    float deltaRadius;  // per second
};
static_assert(sizeof(ccParticle) == 104, "particle record layout");

enum ParticleEmitterMode { kCCParticleModeGravity = 0, kCCParticleModeRadius = 1 };
enum ParticlePositionType {
    kCCPositionTypeFree = 0,
    kCCPositionTypeRelative = 1,
    kCCPositionTypeGrouped = 2,
};

// Emit for ever; keep the start size; keep the start radius.
constexpr float kCCParticleDurationInfinity = -1;
constexpr float kCCParticleStartSizeEqualToEndSize = -1;
constexpr float kCCParticleStartRadiusEqualToEndRadius = -1;

class CCParticleSystem : public CCNode, public CCTextureProtocol {
public:
    CCParticleSystem();
    ~CCParticleSystem() override;

    // The update step: emission, then ageing and moving every live particle.
    void update(float dt) override;
    // initWithTotalParticles with 150.
    bool init() override;

    void setScaleX(float fScaleX) override;
    void setScaleY(float fScaleY) override;
    void setScale(float fScale) override;
    void setRotation(float fRotation) override;

    virtual CCParticleBatchNode* getBatchNode();
    virtual void setBatchNode(CCParticleBatchNode* batchNode);
    virtual unsigned int getAtlasIndex();
    virtual void setAtlasIndex(unsigned int index);
    virtual unsigned int getParticleCount();
    virtual float getDuration();
    virtual void setDuration(float duration);
    virtual const CCPoint& getSourcePosition();
    virtual void setSourcePosition(const CCPoint& position);
    virtual const CCPoint& getPosVar();
    virtual void setPosVar(const CCPoint& posVar);
    virtual float getLife();
    virtual void setLife(float life);
    virtual float getLifeVar();
    virtual void setLifeVar(float lifeVar);
    virtual float getAngle();
    virtual void setAngle(float angle);
    virtual float getAngleVar();
    virtual void setAngleVar(float angleVar);
    virtual const CCPoint& getGravity();
    virtual void setGravity(const CCPoint& gravity);
    virtual float getSpeed();
    virtual void setSpeed(float speed);
    virtual float getSpeedVar();
    virtual void setSpeedVar(float speedVar);
    virtual float getTangentialAccel();
    virtual void setTangentialAccel(float accel);
    virtual float getTangentialAccelVar();
    virtual void setTangentialAccelVar(float accelVar);
    virtual float getRadialAccel();
    virtual void setRadialAccel(float accel);
    virtual float getRadialAccelVar();
    virtual void setRadialAccelVar(float accelVar);
    virtual bool getRotationIsDir();
    virtual void setRotationIsDir(bool rotationIsDir);
    virtual float getStartRadius();
    virtual void setStartRadius(float radius);
    virtual float getStartRadiusVar();
    virtual void setStartRadiusVar(float radiusVar);
    virtual float getEndRadius();
    virtual void setEndRadius(float radius);
    virtual float getEndRadiusVar();
    virtual void setEndRadiusVar(float radiusVar);
    virtual float getRotatePerSecond();
    virtual void setRotatePerSecond(float degrees);
    virtual float getRotatePerSecondVar();
    virtual void setRotatePerSecondVar(float degrees);
    virtual bool isActive();
    virtual bool isBlendAdditive();
    // True: (GL_SRC_ALPHA, GL_ONE); false: the pair that suits the texture's alpha.
    virtual void setBlendAdditive(bool additive);
    virtual float getStartSize();
    virtual void setStartSize(float size);
    virtual float getStartSizeVar();
    virtual void setStartSizeVar(float sizeVar);
    virtual float getEndSize();
    virtual void setEndSize(float size);
    virtual float getEndSizeVar();
    virtual void setEndSizeVar(float sizeVar);
    virtual const ccColor4F& getStartColor();
    virtual void setStartColor(const ccColor4F& color);
    virtual const ccColor4F& getStartColorVar();
    virtual void setStartColorVar(const ccColor4F& color);
    virtual const ccColor4F& getEndColor();
    virtual void setEndColor(const ccColor4F& color);
    virtual const ccColor4F& getEndColorVar();
    virtual void setEndColorVar(const ccColor4F& color);
    virtual float getStartSpin();
    virtual void setStartSpin(float spin);
    virtual float getStartSpinVar();
    virtual void setStartSpinVar(float spinVar);
    virtual float getEndSpin();
    virtual void setEndSpin(float spin);
    virtual float getEndSpinVar();
    virtual void setEndSpinVar(float spinVar);
    virtual float getEmissionRate();
    virtual void setEmissionRate(float rate);
    virtual unsigned int getTotalParticles();
    // A plain store here; the quad renderer reallocates.
    virtual void setTotalParticles(unsigned int total);
    CCTexture2D* getTexture() override;
    // Retains the new texture (null clears it), releases the old, then updateBlendFunc.
    void setTexture(CCTexture2D* texture) override;
    ccBlendFunc getBlendFunc() override;
    void setBlendFunc(ccBlendFunc blendFunc) override;
    virtual bool getOpacityModifyRGB();
    virtual void setOpacityModifyRGB(bool modify);
    virtual int getPositionType();
    virtual void setPositionType(int type);
    virtual bool isAutoRemoveOnFinish();
    virtual void setAutoRemoveOnFinish(bool autoRemove);
    virtual int getEmitterMode();
    virtual void setEmitterMode(int mode);
    // Allocates a pool of n zero-filled records and resets the system flags; false when the
    // allocation fails.
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);
    // The renderer's hook: writes the particle's quad at the given drawing position.
    virtual void updateQuadWithParticle(ccParticle* particle, const CCPoint& newPosition);
    // Called after each update when there is no batch node.
    virtual void postStep();
    virtual void updateWithNoTime();
    // With a texture: premultiplied alpha under (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) turns on
    // opacityModifyRGB; straight alpha turns that pair into (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA).
    virtual void updateBlendFunc();

    // Reads a definition file; false when it cannot be read or is not valid. A file read once is
    // kept parsed under its full path (see purgeCachedData), so that an effect started many times
    // reads and parses its file once.
    bool initWithFile(const char* plistFile);
    // Drops every parsed definition kept by initWithFile: the next system made from a file reads
    // it again. The director does this with its other caches (purgeCachedData, purgeDirector).
    static void purgeCachedData();
    // Reads a definition whose texture is looked for in dirname ("" or ending in "/").
    bool initWithDictionary(CCDictionary* dictionary, const char* dirname);
    // False when the pool is full.
    bool addParticle();
    void initParticle(ccParticle* particle);
    // Active again; the live particles die in the next update.
    void resetSystem();
    void stopSystem();
    bool isFull();

    const std::string& getPlistFile() const { return m_sPlistFile; }
    float getElapsed() const { return m_fElapsed; }
    float getEmitCounter() const { return m_fEmitCounter; }
    unsigned int getParticleIdx() const { return m_uParticleIdx; }
    unsigned int getAllocatedParticles() const { return m_uAllocatedParticles; }
    bool isTransformSystemDirty() const { return m_bTransformSystemDirty; }
    // The record at index (live ones are 0 to getParticleCount() - 1); null past the pool.
    ccParticle* getParticle(unsigned int index);

protected:
    std::string m_sPlistFile;
    float m_fElapsed;
    CCPoint m_tGravity;
    float m_fSpeed;
    float m_fSpeedVar;
    float m_fTangentialAccel;
    float m_fTangentialAccelVar;
    float m_fRadialAccel;
    float m_fRadialAccelVar;
    bool m_bRotationIsDir;
    float m_fStartRadius;
    float m_fStartRadiusVar;
    float m_fEndRadius;
    float m_fEndRadiusVar;
    float m_fRotatePerSecond;
    float m_fRotatePerSecondVar;
    ccParticle* m_pParticles;  // owned: malloc'd, m_uAllocatedParticles records
    float m_fEmitCounter;
    unsigned int m_uParticleIdx;
    CCParticleBatchNode* m_pBatchNode;  // weak: the batch holds this system as its child
    unsigned int m_uAtlasIndex;
    bool m_bTransformSystemDirty;
    unsigned int m_uAllocatedParticles;
    bool m_bIsActive;
    unsigned int m_uParticleCount;
    float m_fDuration;
    CCPoint m_tSourcePosition;
    CCPoint m_tPosVar;
    float m_fLife;
    float m_fLifeVar;
    float m_fAngle;
    float m_fAngleVar;
    float m_fStartSize;
    float m_fStartSizeVar;
    float m_fEndSize;
    float m_fEndSizeVar;
    ccColor4F m_tStartColor;
    ccColor4F m_tStartColorVar;
    ccColor4F m_tEndColor;
    ccColor4F m_tEndColorVar;
    float m_fStartSpin;
    float m_fStartSpinVar;
    float m_fEndSpin;
    float m_fEndSpinVar;
    float m_fEmissionRate;
    unsigned int m_uTotalParticles;
    CCTexture2D* m_pTexture;  // retained
    ccBlendFunc m_tBlendFunc;
    bool m_bOpacityModifyRGB;
    int m_ePositionType;
    bool m_bIsAutoRemoveOnFinish;
    int m_nEmitterMode;
};

}  // namespace engine
