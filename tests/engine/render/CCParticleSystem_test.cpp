// The particle system's data and update step: definitions read from property lists (texture by
// file and embedded as gzip+base64 image data), emission by rate and duration with the exact
// elapsed clamp, gravity and radius modes stepped frame by frame with a seeded random source, the
// position types, blend pairs and removal when the last particle dies.
#include "CCParticleSystem.h"

#include "CCArray.h"
#include "CCNode.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "LogCapture.h"
#include "ParticleTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace engine {
namespace {

using test::base64Encode;
using test::emptySystem;
using test::expectedVariance;
using test::gzip;

// Adds nothing to the shared particle fixture; the tests below use its replay_ source to recompute
// the values a system draws.
class ParticleSystemTest : public test::ParticleTest {};

// Counts the renderer hooks, to see which steps reach them.
class CountingSystem : public CCParticleSystemQuad {
public:
    // Counts each call and then runs the base step, so the system behaves as a plain quad system
    // apart from the counter.
    void postStep() override {
        ++postSteps;
        CCParticleSystemQuad::postStep();
    }
    int postSteps = 0;
};

// A system with no variance, emitting one particle of the given life per `1 / rate` seconds.
CCParticleSystemQuad* steadySystem(unsigned int n, float rate, float life) {
    CCParticleSystemQuad* system = test::emptySystem(n);
    system->setEmissionRate(rate);
    system->setLife(life);
    system->setDuration(kCCParticleDurationInfinity);
    return system;
}

TEST_F(ParticleSystemTest, ANewSystemIsActiveFreeGravityAndPremultipliedBlend) {
    CCParticleSystemQuad* system = CCParticleSystemQuad::create();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 150u);
    EXPECT_EQ(system->getAllocatedParticles(), 150u);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getPositionType(), kCCPositionTypeFree);
    EXPECT_EQ(system->getEmitterMode(), kCCParticleModeGravity);
    EXPECT_EQ(system->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(system->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(system->getTexture(), nullptr);
    EXPECT_EQ(system->getEmissionRate(), 0.0f);
    for (int frame = 0; frame < 10; ++frame) system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 0u) << "an emission rate of 0 emits nothing";
}

TEST_F(ParticleSystemTest, EmitsByCounterWithoutPassingThePool) {
    struct Case {
        unsigned int pool;
        float rate;
        float dt;
        unsigned int born;
        float counterLeft;
    };
    // At 10 per second the period is 0.1: 0.25 emits at 0.25 and 0.15, leaving 0.05. At 4 per
    // second, 2.0 emits seven times and 0.25 is left. With a pool of 3, the counter is charged
    // only for three births: 1.0 - 3 x 0.01 = 0.97.
    const Case cases[] = {
        {50, 10, 0.25f, 2, 0.05f},  // 0.25 s at 10 per second: two, 0.05 s carried over
        {50, 10, 0.05f, 0, 0.05f},  // not yet one period
        {50, 4, 2.0f, 7, 0.25f},    // the counter must exceed the period: 2.0 - 7 x 0.25
        {3, 100, 1.0f, 3, 0.97f},   // a long frame emits only up to the free records
    };
    for (const Case& c : cases) {
        CCParticleSystemQuad* system = steadySystem(c.pool, c.rate, 10);
        system->update(c.dt);
        EXPECT_EQ(system->getParticleCount(), c.born) << c.rate << " per s over " << c.dt;
        EXPECT_NEAR(system->getEmitCounter(), c.counterLeft, 1e-5f) << c.rate << " per s over " << c.dt;
        // The particle index counts quads written in the update, one per live particle.
        EXPECT_EQ(system->getParticleIdx(), c.born) << "every live particle is written";
    }
}

TEST_F(ParticleSystemTest, DurationStopsEmissionWithElapsedClampedExactly) {
    // Binary fractions, so the counts below are exact: a period of 0.125 s, frames of 0.3125 s.
    CCParticleSystemQuad* system = steadySystem(100, 8, 10);
    system->setDuration(0.5f);
    // 0.3125 emits at 0.3125 and 0.1875, leaving 0.0625 on the counter.
    system->update(0.3125f);
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getElapsed(), 0.3125f);
    EXPECT_EQ(system->getParticleCount(), 2u);
    EXPECT_EQ(system->getEmitCounter(), 0.0625f);
    system->update(0.3125f);  // 0.375 s counted: two more, since the counter must exceed a period
    // Elapsed would reach 0.625, past the 0.5 duration, so the system stops and its counter is
    // cleared.
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getElapsed(), 0.5f) << "elapsed is set to the duration, not 0.625";
    EXPECT_EQ(system->getEmitCounter(), 0.0f);
    const unsigned int born = system->getParticleCount();
    EXPECT_EQ(born, 4u);
    for (int frame = 0; frame < 5; ++frame) system->update(0.3125f);
    EXPECT_EQ(system->getParticleCount(), born) << "no particle is born after the stop";
    EXPECT_EQ(system->getElapsed(), 0.5f);

    // Reset reactivates and zeroes elapsed, but only sets each live particle's time to live to
    // zero; the count falls in the next update.
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getElapsed(), 0.0f);
    for (unsigned int i = 0; i < born; ++i) EXPECT_EQ(system->getParticle(i)->timeToLive, 0.0f);
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0u) << "reset kills the live particles in the next update";
}

TEST_F(ParticleSystemTest, InitParticleDrawsItsValuesInOrderFromTheRandomSource) {
    CCParticleSystemQuad* system = emptySystem(10);
    system->setLife(2);
    system->setLifeVar(0.5f);
    system->setSourcePosition(CCPoint(3, 4));
    system->setPosVar(CCPoint(10, 20));
    system->setStartColor(ccColor4F{0.5f, 0.5f, 0.5f, 1});
    system->setStartColorVar(ccColor4F{0.25f, 0.25f, 0.25f, 0.5f});
    system->setEndColor(ccColor4F{0, 1, 0, 0});
    system->setEndColorVar(ccColor4F{0.1f, 0.1f, 0.1f, 0.1f});
    system->setStartSize(20);
    system->setStartSizeVar(4);
    system->setEndSize(8);
    system->setEndSizeVar(2);
    system->setStartSpin(10);
    system->setStartSpinVar(5);
    system->setEndSpin(90);
    system->setEndSpinVar(30);
    system->setAngle(45);
    system->setAngleVar(15);
    system->setSpeed(100);
    system->setSpeedVar(10);
    system->setRadialAccel(7);
    system->setRadialAccelVar(1);
    system->setTangentialAccel(-3);
    system->setTangentialAccelVar(2);
    ASSERT_TRUE(system->addParticle());
    const ccParticle& p = *system->getParticle(0);

    // Each call takes the next replayed value, so the expectations must follow initParticle's
    // order: life, position x and y, start then end colour channels, start and end size, start and
    // end spin, angle, speed, radial, tangential.
    auto next = [&](float value, float variance) { return value + variance * expectedVariance(replay_); };
    // Colour channels are clamped to 0..1 before the deltas are formed from them.
    auto clamp = [](float v) { return std::fmin(1.0f, std::fmax(0.0f, v)); };
    // Life is floored at zero, and the colour, size and spin deltas divide by this same value, so
    // each moves from start to end over the particle's life.
    const float ttl = std::fmax(0.0f, next(2, 0.5f));
    EXPECT_EQ(p.timeToLive, ttl);
    EXPECT_EQ(p.pos.x, next(3, 10));
    EXPECT_EQ(p.pos.y, next(4, 20));
    const float sr = clamp(next(0.5f, 0.25f)), sg = clamp(next(0.5f, 0.25f)), sb = clamp(next(0.5f, 0.25f)),
                sa = clamp(next(1, 0.5f));
    const float er = clamp(next(0, 0.1f)), eg = clamp(next(1, 0.1f)), eb = clamp(next(0, 0.1f)),
                ea = clamp(next(0, 0.1f));
    EXPECT_EQ(p.color.r, sr);
    EXPECT_EQ(p.color.g, sg);
    EXPECT_EQ(p.color.b, sb);
    EXPECT_EQ(p.color.a, sa);
    EXPECT_EQ(p.deltaColor.r, (er - sr) / ttl);
    EXPECT_EQ(p.deltaColor.g, (eg - sg) / ttl);
    EXPECT_EQ(p.deltaColor.b, (eb - sb) / ttl);
    EXPECT_EQ(p.deltaColor.a, (ea - sa) / ttl);
    const float size = std::fmax(0.0f, next(20, 4));
    const float endSize = std::fmax(0.0f, next(8, 2));
    EXPECT_EQ(p.size, size);
    EXPECT_EQ(p.deltaSize, (endSize - size) / ttl);
    const float startSpin = next(10, 5), endSpin = next(90, 30);
    EXPECT_EQ(p.rotation, startSpin);
    EXPECT_EQ(p.deltaRotation, (endSpin - startSpin) / ttl);
    // The angle is converted with 0.017453292 before cosf and sinf, and the speed scales the unit
    // direction.
    const float a = next(45, 15) * 0.017453292f;
    const float speed = next(100, 10);
    EXPECT_EQ(p.dir.x, cosf(a) * speed);
    EXPECT_EQ(p.dir.y, sinf(a) * speed);
    EXPECT_EQ(p.radialAccel, next(7, 1));
    EXPECT_EQ(p.tangentialAccel, next(-3, 2));
}

TEST_F(ParticleSystemTest, AConstantEndSizeDrawsNoValueForIt) {
    CCParticleSystemQuad* system = emptySystem(4);
    system->setLife(1);
    system->setStartSize(12);
    system->setStartSizeVar(3);
    system->setEndSize(kCCParticleStartSizeEqualToEndSize);
    system->setEndSizeVar(100);
    system->setStartSpin(0);
    system->setStartSpinVar(50);
    ASSERT_TRUE(system->addParticle());
    const ccParticle& p = *system->getParticle(0);
    // Skips 11 values: life, position x and y and the eight colour channels; size takes the next
    // value, no value is drawn for the constant end size, and the start spin takes the one after.
    for (int skipped = 0; skipped < 1 + 2 + 8; ++skipped) expectedVariance(replay_);
    EXPECT_EQ(p.size, 12 + 3 * expectedVariance(replay_));
    EXPECT_EQ(p.deltaSize, 0.0f);
    EXPECT_EQ(p.rotation, 50 * expectedVariance(replay_)) << "the start spin takes the next value";
    // Half a second later the size is unchanged, because deltaSize is zero.
    system->update(0.5f);
    EXPECT_EQ(system->getParticle(0)->size, p.size);
}

TEST_F(ParticleSystemTest, GravityModeStepsFrameByFrame) {
    CCParticleSystemQuad* system = emptySystem(4);
    system->setLife(10);
    system->setSpeed(100);
    system->setAngle(0);
    system->setGravity(CCPoint(0, -50));
    system->setRadialAccel(20);
    system->setTangentialAccel(10);
    system->setStartSize(4);
    system->setEndSize(kCCParticleStartSizeEqualToEndSize);
    ASSERT_TRUE(system->addParticle());

    // The same integration, written out: radial and tangential from the position before the step.
    CCPoint pos(0, 0), dir(100, 0);
    // Radial and tangential use the position from before the step; at the origin the radial stays
    // zero instead of dividing by a zero length, so the first frame moves only by speed and
    // gravity.
    for (int frame = 0; frame < 5; ++frame) {
        const float dt = 0.1f;
        float rx = 0, ry = 0;
        if (pos.x != 0 || pos.y != 0) {
            const float length = sqrtf(pos.x * pos.x + pos.y * pos.y);
            rx = pos.x / length;
            ry = pos.y / length;
        }
        // The tangential direction is the radial one turned a quarter turn, (-ry, rx), scaled by
        // the tangential acceleration of 10.
        const float tx = -ry * 10, ty = rx * 10;
        dir.x += (rx * 20 + tx + 0) * dt;
        dir.y += (ry * 20 + ty - 50) * dt;
        // Velocity is updated first and the position then moves by the new velocity; EXPECT_EQ
        // needs the system to take these exact float steps in this order.
        pos.x += dir.x * dt;
        pos.y += dir.y * dt;
        system->update(dt);
        const ccParticle& p = *system->getParticle(0);
        EXPECT_EQ(p.dir.x, dir.x) << "frame " << frame;
        EXPECT_EQ(p.dir.y, dir.y) << "frame " << frame;
        EXPECT_EQ(p.pos.x, pos.x) << "frame " << frame;
        EXPECT_EQ(p.pos.y, pos.y) << "frame " << frame;
    }
    // After the first frame the particle has moved right and fallen.
    EXPECT_GT(system->getParticle(0)->pos.x, 40.0f);
    EXPECT_LT(system->getParticle(0)->dir.y, 0.0f);
}

TEST_F(ParticleSystemTest, RotationFollowsDirectionWhenAsked) {
    CCParticleSystemQuad* system = emptySystem(4);
    system->setLife(1);
    system->setSpeed(10);
    system->setAngle(90);
    system->setStartSpin(33);
    system->setRotationIsDir(true);
    ASSERT_TRUE(system->addParticle());
    // With rotationIsDir, the 90-degree direction gives -90 and the start spin of 33 is not used.
    EXPECT_NEAR(system->getParticle(0)->rotation, -90.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, RadiusModeCirclesInwardOrAtAConstantRadius) {
    // Runs once shrinking to 10 and once with the marker that keeps the radius constant, which the
    // next lines treat as -1.
    for (float endRadius : {10.0f, kCCParticleStartRadiusEqualToEndRadius}) {
        CCParticleSystemQuad* system = emptySystem(4);
        system->setEmitterMode(kCCParticleModeRadius);
        system->setLife(2);
        system->setStartRadius(50);
        system->setEndRadius(endRadius);
        system->setEndRadiusVar(0);
        system->setRotatePerSecond(90);
        system->setAngle(0);
        ASSERT_TRUE(system->addParticle());
        // Going from 50 to 10 over a 2 s life gives -20 per second; the constant marker gives 0.
        const float deltaRadius = endRadius == -1 ? 0.0f : (10 - 50) / 2.0f;
        EXPECT_EQ(system->getParticle(0)->deltaRadius, deltaRadius);
        // degreesPerSecond holds the rate after the 0.017453292 conversion.
        EXPECT_EQ(system->getParticle(0)->degreesPerSecond, 90 * 0.017453292f);

        float angle = 0, radius = 50;
        for (int frame = 0; frame < 4; ++frame) {
            system->update(0.25f);
            angle += 90 * 0.017453292f * 0.25f;
            radius += deltaRadius * 0.25f;
            const ccParticle& p = *system->getParticle(0);
            EXPECT_EQ(p.radius, radius) << endRadius << " frame " << frame;
            // The particle sits at minus cos and sin of its angle times the radius, so it starts
            // at (-50, 0). After four quarter-second frames the radius is 50 - 20 = 30, or still
            // 50.
            EXPECT_EQ(p.pos.x, -cosf(angle) * radius);
            EXPECT_EQ(p.pos.y, -sinf(angle) * radius);
        }
        EXPECT_NEAR(system->getParticle(0)->radius, endRadius == -1 ? 50.0f : 30.0f, 1e-4f);
    }
}

TEST_F(ParticleSystemTest, DeadParticlesAreReplacedByTheLastLiveOne) {
    CCParticleSystemQuad* system = emptySystem(4);
    system->setLife(1);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(system->addParticle());
    // Less life than the 0.1 s step that follows.
    system->getParticle(0)->timeToLive = 0.05f;  // dies
    system->getParticle(1)->timeToLive = 5;
    system->getParticle(2)->timeToLive = 7;
    system->getParticle(2)->size = 99;
    // The dead record is overwritten by the last live one, which is then aged in the same step: 7
    // - 0.1 = 6.9.
    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 2u);
    EXPECT_EQ(system->getParticle(0)->size, 99.0f) << "the last record moved into the dead one's place";
    EXPECT_FLOAT_EQ(system->getParticle(0)->timeToLive, 6.9f);
    EXPECT_EQ(system->getParticleIdx(), 2u);
}

TEST_F(ParticleSystemTest, AParticleBornWithNoLifeDiesInItsOwnStep) {
    CountingSystem* system = new CountingSystem();
    ASSERT_TRUE(system->initWithTotalParticles(5));
    system->autorelease();
    // Life is left as constructed; at 10 per second a 0.15 s frame emits one particle, which is
    // removed in that same step before any quad is written.
    system->setEmissionRate(10);
    system->setDuration(-1);
    system->update(0.15f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_EQ(system->getParticleIdx(), 0u) << "never written to a quad";
}

TEST_F(ParticleSystemTest, AnInvisibleSystemEmitsButNeitherAgesNorDraws) {
    // A pool of 3, 10 per second, each living 0.2 s.
    CCParticleSystemQuad* system = steadySystem(3, 10, 0.2f);
    system->setVisible(false);
    // Over 2.5 s an invisible system fills its pool and stops there; it writes no quad and leaves
    // every life at 0.2.
    for (int frame = 0; frame < 10; ++frame) system->update(0.25f);
    EXPECT_EQ(system->getParticleCount(), 3u);
    EXPECT_EQ(system->getParticleIdx(), 0u);
    EXPECT_FLOAT_EQ(system->getParticle(0)->timeToLive, 0.2f);
}

// Particle 0's drawing position, relative to the node, after the node or its parent moved.
TEST_F(ParticleSystemTest, PositionTypesDecideWhetherParticlesFollowTheNode) {
    struct Case {
        int type;
        bool moveParent;  // else the node itself moves by (50, 20)
        CCPoint drawn;
    };
    // Each particle is born with the node at (100, 100), and the move is (50, 20) either way:
    // (-50, -20) means it stayed where it was born, (0, 0) means it went with the node.
    const Case cases[] = {
        // Free: stays where it was born on screen, whatever moved.
        {kCCPositionTypeFree, false, CCPoint(-50, -20)},
        {kCCPositionTypeFree, true, CCPoint(-50, -20)},
        // Relative: stays when the node moves, follows the parent.
        {kCCPositionTypeRelative, false, CCPoint(-50, -20)},
        {kCCPositionTypeRelative, true, CCPoint(0, 0)},
        // Grouped: moves with the node entirely.
        {kCCPositionTypeGrouped, false, CCPoint(0, 0)},
        {kCCPositionTypeGrouped, true, CCPoint(0, 0)},
    };
    for (const Case& c : cases) {
        CCNode* parent = CCNode::create();
        CCParticleSystemQuad* system = emptySystem(4);
        parent->addChild(system);
        system->setPositionType(c.type);
        system->setLife(10);
        system->setStartSize(2);
        system->setEndSize(-1);
        system->setPosition(CCPoint(100, 100));
        ASSERT_TRUE(system->addParticle());
        if (c.moveParent) {
            parent->setPosition(CCPoint(50, 20));
        } else {
            system->setPosition(CCPoint(150, 120));
        }
        system->update(0.01f);
        const ccV3F_C4B_T2F_Quad& q = system->getQuads()[0];
        // The quad's centre is the midpoint of its top-left and bottom-right corners.
        const CCPoint centre((q.tl.vertices.x + q.br.vertices.x) / 2, (q.tl.vertices.y + q.br.vertices.y) / 2);
        EXPECT_NEAR(centre.x, c.drawn.x, 1e-3f) << "type " << c.type << " parent moved " << c.moveParent;
        EXPECT_NEAR(centre.y, c.drawn.y, 1e-3f) << "type " << c.type << " parent moved " << c.moveParent;
    }
}

TEST_F(ParticleSystemTest, RemovesItselfWhenTheLastParticleDiesAndStaysAliveUntilItsUpdateReturns) {
    CCNode* parent = CCNode::create();
    parent->retain();
    auto* system = new CountingSystem();
    ASSERT_TRUE(system->initWithTotalParticles(4));
    system->setLife(0.1f);
    system->setAutoRemoveOnFinish(true);
    parent->addChild(system);
    system->release();  // the parent holds the only reference now
    ASSERT_TRUE(system->addParticle());
    // Drains the autorelease pool, so only the parent's reference keeps the system alive through
    // the updates.
    drainPool();

    // Only 0.05 s of the 0.1 s life has passed, so the particle lives and postStep runs once.
    system->update(0.05f);
    EXPECT_EQ(system->getParent(), parent);
    EXPECT_EQ(system->postSteps, 1);
    system->update(0.1f);  // the last particle dies: the parent lets go of its only reference
    EXPECT_EQ(parent->getChildren() == nullptr ? 0u : parent->getChildren()->count(), 0u);
    // Still a live object after its own update returned (the sanitizer checks these reads).
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_EQ(system->postSteps, 1) << "the removing step ends before postStep";
    drainPool();
    parent->release();
}

TEST_F(ParticleSystemTest, AContinuousEmitterWithAutoRemoveLeavesAtItsFirstEmptyFrame) {
    CCNode* parent = CCNode::create();
    // A pool of one, one particle per second, each living 2 s.
    CCParticleSystemQuad* system = steadySystem(1, 1, 2);
    system->setAutoRemoveOnFinish(true);
    parent->addChild(system);
    system->update(1.05f);  // one born, 0.95 s left
    ASSERT_EQ(system->getParticleCount(), 1u);
    EXPECT_EQ(system->getParent(), parent);
    system->update(1.0f);  // the pool is full, so none is born; it dies while the system is active
    EXPECT_TRUE(system->isActive());
    // Removal on finish does not wait for the emitter to stop: a system still active with no live
    // particle after its update leaves its parent.
    EXPECT_EQ(system->getParent(), nullptr);
}

TEST_F(ParticleSystemTest, BlendPairsFollowTheTexturesAlpha) {
    CCTexture2D* premultiplied =
        CCTextureCache::sharedTextureCache()->addImage(writePNG("soft.png", {255, 255, 255, 128}).c_str());
    // Loaded from a PNG through the texture cache, this texture reports premultiplied alpha; the
    // directly made straight one does not.
    ASSERT_NE(premultiplied, nullptr);
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());
    CCTexture2D* straight = straightTexture({255, 255, 255, 128});
    ASSERT_FALSE(straight->hasPremultipliedAlpha());

    struct Case {
        const char* name;
        CCTexture2D* texture;
        ccBlendFunc afterSet;  // (1, 771) in force when the texture is set
        bool modifyRGB;
        ccBlendFunc notAdditive;
    };
    // A null texture keeps the default pair, a premultiplied one keeps it and turns
    // opacityModifyRGB on, and a straight one switches to the source-alpha pair.
    const Case cases[] = {
        {"none", nullptr, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, false, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
        {"premultiplied", premultiplied, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, true, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
        {"straight", straight, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, false, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
    };
    for (const Case& c : cases) {
        CCParticleSystemQuad* system = emptySystem(2);
        system->setTexture(c.texture);
        EXPECT_EQ(system->getBlendFunc().src, c.afterSet.src) << c.name;
        EXPECT_EQ(system->getBlendFunc().dst, c.afterSet.dst) << c.name;
        EXPECT_EQ(system->getOpacityModifyRGB(), c.modifyRGB) << c.name;

        // For all three textures, additive is GL_SRC_ALPHA, GL_ONE, and turning it off restores
        // the pair that texture calls for.
        system->setBlendAdditive(true);
        EXPECT_TRUE(system->isBlendAdditive()) << c.name;
        EXPECT_EQ(system->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
        EXPECT_EQ(system->getBlendFunc().dst, static_cast<GLenum>(GL_ONE));
        system->setBlendAdditive(false);
        EXPECT_FALSE(system->isBlendAdditive()) << c.name;
        EXPECT_EQ(system->getBlendFunc().src, c.notAdditive.src) << c.name;
        EXPECT_EQ(system->getBlendFunc().dst, c.notAdditive.dst) << c.name;
    }

    // An additive pair set on a textured system is kept, and opacityModifyRGB is cleared.
    CCParticleSystemQuad* system = emptySystem(2);
    system->setTexture(premultiplied);
    ASSERT_TRUE(system->getOpacityModifyRGB());
    system->setBlendFunc(ccBlendFunc{GL_SRC_ALPHA, GL_ONE});
    EXPECT_TRUE(system->isBlendAdditive());
    EXPECT_FALSE(system->getOpacityModifyRGB());
}

class ParticleDefinitionTest : public test::ParticleTest {
protected:
    // Every gravity-mode key, with values easy to tell apart; only the texture name changes
    // between tests.
    Definition gravityDefinition(const std::string& texture) const {
        return {{"maxParticles", "10"},
                {"particleLifespan", "2"},
                {"particleLifespanVariance", "0.5"},
                {"duration", "0.75"},
                {"angle", "90"},
                {"angleVariance", "20"},
                {"blendFuncSource", "770"},
                {"blendFuncDestination", "1"},
                {"startColorRed", "1"},
                {"startColorGreen", "0.5"},
                {"startColorBlue", "0.25"},
                {"startColorAlpha", "1"},
                {"finishColorAlpha", "0"},
                {"finishColorVarianceGreen", "0.1"},
                {"startParticleSize", "16"},
                {"finishParticleSize", "-1"},
                {"sourcePositionx", "30"},
                {"sourcePositiony", "40"},
                {"sourcePositionVariancex", "6"},
                {"sourcePositionVariancey", "7"},
                {"rotationStart", "5"},
                {"rotationEndVariance", "9"},
                {"emitterType", "0"},
                {"gravityx", "1"},
                {"gravityy", "-220"},
                {"speed", "150"},
                {"speedVariance", "50"},
                {"radialAcceleration", "3"},
                {"tangentialAccelVariance", "4"},
                {"rotationIsDir", "true"},
                {"textureFileName", texture}};
    }
};

TEST_F(ParticleDefinitionTest, ReadsEveryGravityKeyAndTheTextureBesideTheFile) {
    // The PNG sits in fx, beside the definition, where star.png is looked up.
    writePNG("fx/star.png", {255, 200, 0, 255});
    const std::string path = writeDefinition("fx/pop.plist", gravityDefinition("star.png"));
    CCParticleSystemQuad* system = CCParticleSystemQuad::createWithFile(path.c_str());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getPlistFile(), path);
    EXPECT_EQ(system->getTotalParticles(), 10u);
    EXPECT_EQ(system->getEmissionRate(), 5.0f) << "10 particles over a 2 s life";
    EXPECT_EQ(system->getLife(), 2.0f);
    EXPECT_EQ(system->getLifeVar(), 0.5f);
    EXPECT_EQ(system->getDuration(), 0.75f);
    EXPECT_EQ(system->getAngle(), 90.0f);
    EXPECT_EQ(system->getAngleVar(), 20.0f);
    EXPECT_TRUE(system->isBlendAdditive());
    EXPECT_EQ(system->getStartColor().g, 0.5f);
    EXPECT_EQ(system->getStartColor().b, 0.25f);
    EXPECT_EQ(system->getEndColor().a, 0.0f);
    EXPECT_EQ(system->getEndColorVar().g, 0.1f);
    EXPECT_EQ(system->getStartSize(), 16.0f);
    EXPECT_EQ(system->getEndSize(), -1.0f);
    EXPECT_EQ(system->getPosition().x, 30.0f) << "the source position places the node";
    EXPECT_EQ(system->getPosition().y, 40.0f);
    // Once the node takes the source position, the emitter's own source position is zero, so
    // particles start at the node.
    EXPECT_EQ(system->getSourcePosition().x, 0.0f);
    EXPECT_EQ(system->getPosVar().x, 6.0f);
    EXPECT_EQ(system->getPosVar().y, 7.0f);
    EXPECT_EQ(system->getStartSpin(), 5.0f);
    EXPECT_EQ(system->getEndSpinVar(), 9.0f);
    EXPECT_EQ(system->getGravity().x, 1.0f);
    EXPECT_EQ(system->getGravity().y, -220.0f);
    EXPECT_EQ(system->getSpeed(), 150.0f);
    EXPECT_EQ(system->getSpeedVar(), 50.0f);
    EXPECT_EQ(system->getRadialAccel(), 3.0f);
    EXPECT_EQ(system->getTangentialAccelVar(), 4.0f);
    EXPECT_TRUE(system->getRotationIsDir());
    ASSERT_NE(system->getTexture(), nullptr);
    // Asking the cache for the full fx path returns the same texture, so the definition's texture
    // was loaded through the cache under that path.
    EXPECT_EQ(system->getTexture(), CCTextureCache::sharedTextureCache()->addImage((folder_ + "/fx/star.png").c_str()));
    EXPECT_FALSE(system->getOpacityModifyRGB()) << "an additive pair leaves the colours straight";
    // The texture coordinates cover the whole texture.
    EXPECT_EQ(system->getQuads()[9].br.texCoords.u, 1.0f);
    EXPECT_EQ(system->getQuads()[9].br.texCoords.v, 1.0f);
}

TEST_F(ParticleDefinitionTest, TheTextureIsAlwaysTakenFromTheDefinitionsFolder) {
    writePNG("fx/star.png", {255, 200, 0, 255});
    // Only fx/star.png exists, so each name, with or without a directory, must find the texture
    // beside the definition.
    for (const char* name : {"star.png", "elsewhere/star.png", "/abs/olute/star.png"}) {
        const std::string path = writeDefinition("fx/def.plist", gravityDefinition(name));
        CCParticleSystemQuad* system = CCParticleSystemQuad::createWithFile(path.c_str());
        ASSERT_NE(system, nullptr) << name;
        EXPECT_NE(system->getTexture(), nullptr) << name;
        drainPool();
    }
}

TEST_F(ParticleDefinitionTest, ReadsRadiusKeysAndRejectsOtherEmitterTypes) {
    // maxRadius gives the start radius and minRadius the end radius with no variance; 20 particles
    // over a 4 s life give a rate of 5.
    Definition radius = {{"maxParticles", "20"},     {"particleLifespan", "4"},        {"emitterType", "1"},
                         {"maxRadius", "80"},        {"maxRadiusVariance", "5"},       {"minRadius", "12"},
                         {"rotatePerSecond", "180"}, {"rotatePerSecondVariance", "30"}};
    CCParticleSystemQuad* system = CCParticleSystemQuad::createWithFile(writeDefinition("ring.plist", radius).c_str());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getEmitterMode(), kCCParticleModeRadius);
    EXPECT_EQ(system->getStartRadius(), 80.0f);
    EXPECT_EQ(system->getStartRadiusVar(), 5.0f);
    EXPECT_EQ(system->getEndRadius(), 12.0f);
    EXPECT_EQ(system->getEndRadiusVar(), 0.0f);
    EXPECT_EQ(system->getRotatePerSecond(), 180.0f);
    EXPECT_EQ(system->getRotatePerSecondVar(), 30.0f);
    EXPECT_EQ(system->getEmissionRate(), 5.0f);
    EXPECT_EQ(system->getTexture(), nullptr) << "no texture named and no image data: none, and still valid";

    // Emitter type 2 is refused, as is a file that does not exist; both give nullptr.
    radius["emitterType"] = "2";
    EXPECT_EQ(CCParticleSystemQuad::createWithFile(writeDefinition("bad.plist", radius).c_str()), nullptr);
    EXPECT_EQ(CCParticleSystemQuad::createWithFile((folder_ + "/missing.plist").c_str()), nullptr);
}

TEST_F(ParticleDefinitionTest, DecodesEmbeddedGzipBase64ImageData) {
    // A real 4x4 PNG is read back as bytes, then gzipped and base64-encoded into textureImageData
    // under a name with no file on disk.
    const std::string png = writePNG("source.png", {0, 0, 255, 255}, 4, 4);
    std::ifstream in(png, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());

    Definition def = gravityDefinition("embedded.png");
    def["textureImageData"] = base64Encode(gzip(bytes));
    CCParticleSystemQuad* system = CCParticleSystemQuad::createWithFile(writeDefinition("fx/e.plist", def).c_str());
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->getTexture(), nullptr);
    // A width of 4 shows the texture came from the embedded bytes.
    EXPECT_EQ(system->getTexture()->getPixelsWide(), 4u);
    EXPECT_EQ(system->getTexture(),
              CCTextureCache::sharedTextureCache()->addImage((folder_ + "/fx/embedded.png").c_str()))
        << "cached under the texture name";

    struct Bad {
        const char* what;
        std::string data;
    };
    // Each case breaks a different stage: base64 decoding, decompression and image decoding.
    const Bad bad[] = {
        {"not base64", "@@@=="},
        {"not compressed", base64Encode(bytes)},
        {"not an image", base64Encode(gzip({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}))},
    };
    for (const Bad& b : bad) {
        // A fresh texture name for each case, so a texture cached under an earlier name cannot
        // stand in for a failed decode.
        def["textureFileName"] = std::string("other-") + b.what + ".png";
        def["textureImageData"] = b.data;
        EXPECT_EQ(CCParticleSystemQuad::createWithFile(writeDefinition("fx/bad.plist", def).c_str()), nullptr)
            << b.what;
    }
}

// "maxParticles" beyond 64 bits once read as -1 and asked for 4,294,967,295 particles (446 GB)
// before any cap; now the count is held to the integer range when read and checked against the
// cap of 16384 before anything is allocated, so the definition is refused at once with at most a
// few KB allocated (checked: under 1 s).
TEST_F(ParticleDefinitionTest, AParticleCountBeyondTheCapIsRefusedBeforeAllocating) {
    test::LogCapture log;
    // Counts past 64 bits, far past that, negative, and one over the cap; each must be refused by
    // the quad system and by a plain system.
    for (const char* count : {"18446744073709551616", "99999999999999999999999", "-1", "16385"}) {
        SCOPED_TRACE(count);
        log.clear();
        Definition def = gravityDefinition("star.png");
        def["maxParticles"] = count;
        const std::string path = writeDefinition("fx/huge.plist", def);
        // The clock covers both refusals.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CCParticleSystemQuad::createWithFile(path.c_str()), nullptr);
        auto* plain = new CCParticleSystem();
        EXPECT_FALSE(plain->initWithFile(path.c_str()));
        plain->release();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
        EXPECT_TRUE(log.contains("a system holds at most 16384")) << log.joined();
    }
    Definition def = gravityDefinition("star.png");
    // The cap itself is accepted.
    def["maxParticles"] = "16384";
    EXPECT_NE(CCParticleSystemQuad::createWithFile(writeDefinition("fx/full.plist", def).c_str()), nullptr);
}

// A definition file is read and parsed once and kept under its full path: the next system from
// that path is the same system without touching the file, a file changed on disk is read again
// only after a purge (the director's purgeCachedData included), another path is its own
// definition, and a file that could not be read is tried again the next time.
TEST_F(ParticleDefinitionTest, ADefinitionIsReadOnceAndKeptUnderItsFullPathUntilPurged) {
    writePNG("fx/star.png", {255, 200, 0, 255});
    // The second definition differs in particle count and speed, so a fresh read shows in either
    // value.
    const Definition first = gravityDefinition("star.png");
    Definition second = first;
    second["maxParticles"] = "20";
    second["speed"] = "75";
    const std::string secondText = definitionText(second);
    const std::vector<unsigned char> secondBytes(secondText.begin(), secondText.end());

    const std::string path = writeDefinition("fx/kept.plist", first);
    CCParticleSystemQuad* read = CCParticleSystemQuad::createWithFile(path.c_str());
    ASSERT_NE(read, nullptr);
    // The file changes on disk; the kept definition stands for it until a purge.
    writeFile("fx/kept.plist", secondBytes);
    // The file now holds the second text, yet this system still has the 10 particles and speed 150
    // of the kept first reading.
    CCParticleSystemQuad* kept = CCParticleSystemQuad::createWithFile(path.c_str());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getPlistFile(), path);
    EXPECT_EQ(kept->getTotalParticles(), 10u);
    EXPECT_EQ(kept->getSpeed(), 150.0f);

    // The kept definition makes the same system: every parameter, the texture, and the same
    // particles drawn from the same random values.
    EXPECT_EQ(kept->getTexture(), read->getTexture());
    EXPECT_EQ(kept->getBlendFunc().src, read->getBlendFunc().src);
    EXPECT_EQ(kept->getBlendFunc().dst, read->getBlendFunc().dst);
    EXPECT_EQ(kept->getEmissionRate(), read->getEmissionRate());
    EXPECT_EQ(kept->getGravity().y, read->getGravity().y);
    EXPECT_EQ(kept->getPosition().x, read->getPosition().x);
    // Two sources with the same seed feed the two systems in turn, so any difference in set-up
    // shows in the quads; random_ is restored afterwards.
    host::SeededRandom forRead(7), forKept(7);
    host::setRandom(&forRead);
    for (int i = 0; i < 12; ++i) read->update(0.25f);
    host::setRandom(&forKept);
    for (int i = 0; i < 12; ++i) kept->update(0.25f);
    host::setRandom(&random_);
    ASSERT_EQ(kept->getParticleCount(), read->getParticleCount());
    ASSERT_GT(read->getParticleCount(), 0u);
    // All getTotalParticles() quads are compared as raw bytes, unused slots included.
    EXPECT_EQ(std::memcmp(kept->getQuads(), read->getQuads(), sizeof(ccV3F_C4B_T2F_Quad) * read->getTotalParticles()),
              0)
        << "the two systems drew different quads";

    // Another path holding the new text is read as it stands.
    const std::string other = writeFile("fx/other.plist", secondBytes);
    // This path holds the new text and has no kept copy, so it gives 20 particles.
    CCParticleSystemQuad* fromOther = CCParticleSystemQuad::createWithFile(other.c_str());
    ASSERT_NE(fromOther, nullptr);
    EXPECT_EQ(fromOther->getTotalParticles(), 20u);
    CCParticleSystemQuad* stillKept = CCParticleSystemQuad::createWithFile(path.c_str());
    ASSERT_NE(stillKept, nullptr);
    EXPECT_EQ(stillKept->getTotalParticles(), 10u) << "each path keeps its own definition";

    // The director's purge drops the kept definitions: the changed file is read.
    director_->purgeCachedData();
    CCParticleSystemQuad* reread = CCParticleSystemQuad::createWithFile(path.c_str());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->getTotalParticles(), 20u);
    EXPECT_EQ(reread->getSpeed(), 75.0f);

    // A missing file is not kept as missing: once written, it is read.
    const std::string late = folder_ + "/fx/late.plist";
    // Two failed reads in a row, then the file appears; a missing file is not remembered as
    // missing.
    EXPECT_EQ(CCParticleSystemQuad::createWithFile(late.c_str()), nullptr);
    EXPECT_EQ(CCParticleSystemQuad::createWithFile(late.c_str()), nullptr);
    writeFile("fx/late.plist", secondBytes);
    CCParticleSystemQuad* arrived = CCParticleSystemQuad::createWithFile(late.c_str());
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->getTotalParticles(), 20u);
}

// A kept definition that the system refuses (here an emitter type other than 0 and 1) is refused
// again from the kept copy, and a system that failed leaves the kept copy whole for the next one.
TEST_F(ParticleDefinitionTest, ARefusedDefinitionIsRefusedAgainAndLeavesOthersWhole) {
    Definition bad = gravityDefinition("star.png");
    bad["emitterType"] = "2";
    const std::string path = writeDefinition("fx/refused.plist", bad);
    // Refused once from the file and again from the kept copy.
    EXPECT_EQ(CCParticleSystemQuad::createWithFile(path.c_str()), nullptr);
    EXPECT_EQ(CCParticleSystemQuad::createWithFile(path.c_str()), nullptr);

    const std::string good = writeDefinition("fx/good.plist", gravityDefinition("star.png"));
    // Three plain systems built from one path each get the full definition, so building a system
    // from the kept copy leaves it intact.
    for (int i = 0; i < 3; ++i) {
        auto* plain = new CCParticleSystem();
        EXPECT_TRUE(plain->initWithFile(good.c_str())) << i;
        EXPECT_EQ(plain->getTotalParticles(), 10u) << i;
        plain->unscheduleUpdate();
        plain->release();
    }
}

}  // namespace
}  // namespace engine
