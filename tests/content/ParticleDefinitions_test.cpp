// The game's particle definitions as the game loads them: each reads from "share/particle/"
// through the bundle's search path into a quad system with its texture from the same folder,
// emits on a seeded random source and draws its particles with one draw call.
#include <gtest/gtest.h>

#include <string>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCGLStateCache.h"
#include "CCParticleSystemQuad.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "EngineTest.h"
#include "GLTestEnvironment.h"
#include "HostFiles.h"
#include "HostRandom.h"
#include "ccDrawCallCount.h"

namespace engine {
namespace {

class ParticleDefinitionsTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(test::glSurface(), nullptr);
        ccGLInvalidateStateCache();
        CCConfiguration::sharedConfiguration()->gatherGPUInfo();
        host::setRandom(&random_);
        host::setBundleDirectory(CONTENT_BUNDLE_DIR);
        CCFileUtils::purgeFileUtils();
        CCFileUtils* utils = CCFileUtils::sharedFileUtils();
        utils->setSearchPaths({"Published-iOS/"});
        utils->loadFilenameLookupDictionaryFromFile("fileLookup.plist");
        director_ = CCDirector::sharedDirector();
    }
    void TearDown() override {
        drainPool();
        director_->purgeDirector();
        CCTextureCache::purgeSharedTextureCache();
        CCShaderCache::purgeSharedShaderCache();
        CCConfiguration::purgeConfiguration();
        CCFileUtils::purgeFileUtils();
        host::setBundleDirectory("");
        host::setRandom(nullptr);
        ccGLInvalidateStateCache();
        EngineTest::TearDown();
    }

    host::SeededRandom random_{7};
    CCDirector* director_ = nullptr;
};

TEST_F(ParticleDefinitionsTest, EveryEffectLoadsEmitsAndDrawsInOneCall) {
    for (const char* effect : {"pop", "bzbase", "ht", "addone", "shengyukuang", "twinkle", "shanliang"}) {
        const std::string name = std::string("share/particle/") + effect + ".plist";
        CCParticleSystemQuad* system = CCParticleSystemQuad::createWithFile(name.c_str());
        ASSERT_NE(system, nullptr) << name;
        EXPECT_NE(system->getPlistFile().find("/Published-iOS/" + name), std::string::npos) << name;
        EXPECT_GT(system->getTotalParticles(), 0u) << name;
        EXPECT_EQ(system->getEmissionRate(), static_cast<float>(system->getTotalParticles()) / system->getLife())
            << name;
        ASSERT_NE(system->getTexture(), nullptr) << name << ": the texture beside the definition";
        EXPECT_GT(system->getTexture()->getPixelsWide(), 0u) << name;

        system->setPosition(CCPoint(320, 480));
        // A few frames, and on until a slow emitter has its first particle.
        for (int frame = 0; frame < 120 && (frame < 5 || system->getParticleCount() == 0); ++frame) {
            system->update(1.0f / 60);
        }
        EXPECT_GT(system->getParticleCount(), 0u) << name;

        const unsigned long before = ccDrawCallCount;
        system->draw();
        EXPECT_EQ(ccDrawCallCount, before + 1) << name;
        drainPool();
    }
}

}  // namespace
}  // namespace engine
