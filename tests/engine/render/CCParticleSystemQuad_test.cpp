// The particle quad renderer: corners for size and rotation, colour bytes, texture coordinates,
// pool growth, and drawing on the real headless driver with one draw call per system and the
// blend pair of its texture.
#include "CCParticleSystemQuad.h"

#include "CCNotificationCenter.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "GLCallRecorder.h"
#include "ParticleTest.h"
#include "ccDrawCallCount.h"

#include <gtest/gtest.h>

#include <array>

namespace engine {
namespace {

using test::emptySystem;

class ParticleQuadTest : public test::ParticleTest {
protected:
    // A particle record as the update step hands it to the renderer.
    static ccParticle particle(float size, float rotation, ccColor4F color) {
        ccParticle p{};
        p.size = size;
        p.rotation = rotation;
        p.color = color;
        return p;
    }

    // A system whose particles live long, do not move and have one size and colour; one is
    // emitted per `emit` call at the given source position.
    static CCParticleSystemQuad* still(unsigned int n, float size, ccColor4F color) {
        CCParticleSystemQuad* system = emptySystem(n);
        system->setLife(100);
        system->setStartSize(size);
        system->setEndSize(kCCParticleStartSizeEqualToEndSize);
        system->setStartColor(color);
        system->setEndColor(color);
        return system;
    }
    static void emit(CCParticleSystemQuad* system, CCPoint at) {
        system->setSourcePosition(at);
        ASSERT_TRUE(system->addParticle());
    }
};

// A system kept past the purge (an autoreleased one never shown, say) unregisters from no centre
// rather than bringing a new one back to outlive the purge.
TEST_F(ParticleQuadTest, OneThatOutlivesTheNotificationCentreDoesNotMakeANewOne) {
    CCParticleSystemQuad* system = emptySystem(4);
    system->retain();
    ASSERT_NE(detail::existingNotificationCenter(), nullptr);
    CCNotificationCenter::purgeNotificationCenter();
    system->release();
    EXPECT_EQ(detail::existingNotificationCenter(), nullptr);
}

TEST_F(ParticleQuadTest, CornersForSizeAndRotation) {
    CCParticleSystemQuad* system = emptySystem(2);
    ccParticle p = particle(10, 0, ccColor4F{1, 1, 1, 1});
    system->updateQuadWithParticle(&p, CCPoint(100, 50));
    const ccV3F_C4B_T2F_Quad& q = system->getQuads()[0];
    const std::array<std::array<float, 2>, 4> straight = {{{95, 55}, {95, 45}, {105, 55}, {105, 45}}};
    const ccV3F_C4B_T2F* corners[] = {&q.tl, &q.bl, &q.tr, &q.br};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i]->vertices.x, straight[i][0]) << "corner " << i;
        EXPECT_EQ(corners[i]->vertices.y, straight[i][1]) << "corner " << i;
    }

    // Turned clockwise by 90 degrees: top-left lands where top-right was, and so on round.
    p.rotation = 90;
    system->updateQuadWithParticle(&p, CCPoint(100, 50));
    const std::array<std::array<float, 2>, 4> turned = {{{105, 55}, {95, 55}, {105, 45}, {95, 45}}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i]->vertices.x, turned[i][0], 1e-4f) << "corner " << i;
        EXPECT_NEAR(corners[i]->vertices.y, turned[i][1], 1e-4f) << "corner " << i;
    }
}

TEST_F(ParticleQuadTest, ColourBytesArePremultipliedOnlyWhenAsked) {
    CCParticleSystemQuad* system = emptySystem(1);
    ccParticle p = particle(4, 0, ccColor4F{1, 0.5f, 0, 0.5f});
    struct Case {
        bool modify;
        ccColor4B bytes;
    };
    for (const Case& c : {Case{true, {127, 63, 0, 127}}, Case{false, {255, 127, 0, 127}}}) {
        system->setOpacityModifyRGB(c.modify);
        system->updateQuadWithParticle(&p, CCPoint(0, 0));
        const ccV3F_C4B_T2F_Quad& q = system->getQuads()[0];
        for (const ccV3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
            EXPECT_EQ(v->colors.r, c.bytes.r) << c.modify;
            EXPECT_EQ(v->colors.g, c.bytes.g) << c.modify;
            EXPECT_EQ(v->colors.b, c.bytes.b) << c.modify;
            EXPECT_EQ(v->colors.a, c.bytes.a) << c.modify;
        }
    }
}

TEST_F(ParticleQuadTest, TextureCoordinatesPutTheImagesTopRowAtTheQuadsTop) {
    CCParticleSystemQuad* system = emptySystem(3);
    system->setTextureWithRect(straightTexture({255, 255, 255, 255}, 4, 2), CCRect(1, 0, 2, 2));
    for (unsigned int i = 0; i < 3; ++i) {
        const ccV3F_C4B_T2F_Quad& q = system->getQuads()[i];
        EXPECT_EQ(q.tl.texCoords.u, 0.25f);
        EXPECT_EQ(q.tl.texCoords.v, 0.0f);
        EXPECT_EQ(q.tr.texCoords.u, 0.75f);
        EXPECT_EQ(q.bl.texCoords.v, 1.0f);
        EXPECT_EQ(q.br.texCoords.u, 0.75f);
        EXPECT_EQ(q.br.texCoords.v, 1.0f);
    }
}

TEST_F(ParticleQuadTest, GrowingThePoolRestartsAndClearsTextureCoordinatesShrinkingOnlyRestarts) {
    CCParticleSystemQuad* system = still(150, 4, ccColor4F{1, 1, 1, 1});
    system->setTexture(straightTexture({255, 255, 255, 255}));
    for (int i = 0; i < 5; ++i) emit(system, CCPoint(10, 10));
    const GLuint oldBuffer = system->getVertexBuffer();

    system->setTotalParticles(200);
    EXPECT_EQ(system->getTotalParticles(), 200u);
    EXPECT_EQ(system->getAllocatedParticles(), 200u);
    EXPECT_EQ(system->getQuads()[0].br.texCoords.u, 0.0f) << "texture coordinates are lost until a texture is set";
    EXPECT_EQ(system->getIndices()[199 * 6 + 3], 4 * 199 + 3);
    EXPECT_NE(system->getVertexBuffer(), 0u);
    (void)oldBuffer;
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0u) << "the live particles died";

    for (int i = 0; i < 5; ++i) emit(system, CCPoint(10, 10));
    system->setTexture(straightTexture({255, 0, 255, 255}));
    system->setTotalParticles(100);
    EXPECT_EQ(system->getTotalParticles(), 100u);
    EXPECT_EQ(system->getAllocatedParticles(), 200u) << "shrinking keeps the arrays";
    EXPECT_EQ(system->getQuads()[0].br.texCoords.u, 1.0f);
    EXPECT_TRUE(system->isActive());
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0u);

    system->setTotalParticles(kCCParticleQuadMaxParticles + 1);
    EXPECT_EQ(system->getTotalParticles(), 100u) << "more than the 16-bit indices reach is refused";
    EXPECT_EQ(CCParticleSystemQuad::create()->getTotalParticles(), 150u);
}

TEST_F(ParticleQuadTest, DrawsEveryParticleOfTheLastUpdateWithOneDrawCall) {
    CCParticleSystemQuad* system = still(20, 20, ccColor4F{0, 1, 0, 1});
    system->setTexture(straightTexture({255, 255, 255, 255}));
    emit(system, CCPoint(100, 100));
    emit(system, CCPoint(200, 300));
    emit(system, CCPoint(400, 700));
    system->update(0.01f);
    ASSERT_EQ(system->getParticleIdx(), 3u);

    clear({0, 0, 0, 255});
    const unsigned long before = ccDrawCallCount;
    test::GLCallRecorder calls;
    system->draw();
    EXPECT_EQ(ccDrawCallCount, before + 1);
    EXPECT_EQ(calls.count("glDrawElements"), 1);
    for (auto [x, y] : {std::pair{100, 100}, {200, 300}, {400, 700}}) {
        EXPECT_TRUE(test::pixelNear(test::readPixel(x, y), {0, 255, 0, 255})) << x << "," << y;
        EXPECT_TRUE(test::pixelNear(test::readPixel(x + 15, y), {0, 0, 0, 255})) << "outside the quad";
    }

    // A fourth particle exists but is drawn only after the next update has written it.
    emit(system, CCPoint(500, 100));
    clear({0, 0, 0, 255});
    system->draw();
    EXPECT_TRUE(test::pixelNear(test::readPixel(500, 100), {0, 0, 0, 255}));
    system->update(0.01f);
    system->draw();
    EXPECT_TRUE(test::pixelNear(test::readPixel(500, 100), {0, 255, 0, 255}));
}

TEST_F(ParticleQuadTest, BlendPairsReadBackForAdditivePremultipliedAndStraightTextures) {
    CCTexture2D* premultiplied =
        CCTextureCache::sharedTextureCache()->addImage(writePNG("half.png", {255, 255, 255, 128}).c_str());
    ASSERT_NE(premultiplied, nullptr);
    struct Case {
        const char* name;
        CCTexture2D* texture;
        bool additive;
        std::array<uint8_t, 4> expected;  // over a background of (100, 0, 0)
    };
    // The particle is blue at full alpha; the texture's alpha (about one half) does the blending.
    const Case cases[] = {
        // (770, 1): the background stays, the blue is added at half strength.
        {"additive", straightTexture({255, 255, 255, 128}), true, {100, 0, 128, 255}},
        // (1, 771) on premultiplied texels: half blue over half the background.
        {"premultiplied", premultiplied, false, {50, 0, 128, 255}},
        // (770, 771) on straight texels: the same colour through the other pair; the frame's
        // alpha is blended by the source alpha too (0.5 x 0.5 + 1 x 0.5).
        {"straight", straightTexture({255, 255, 255, 128}), false, {50, 0, 128, 191}},
    };
    for (const Case& c : cases) {
        CCParticleSystemQuad* system = still(1, 30, ccColor4F{0, 0, 1, 1});
        system->setTexture(c.texture);
        system->setBlendAdditive(c.additive);
        emit(system, CCPoint(320, 480));
        system->update(0.01f);
        clear({100, 0, 0, 255});
        system->draw();
        EXPECT_TRUE(test::pixelNear(test::readPixel(320, 480), c.expected, 3))
            << c.name << ": " << int(test::readPixel(320, 480)[0]) << "," << int(test::readPixel(320, 480)[1]) << ","
            << int(test::readPixel(320, 480)[2]);
    }
}

TEST_F(ParticleQuadTest, ANullTextureClearsItAndDrawingWithoutATextureDrawsNothing) {
    CCParticleSystemQuad* system = still(4, 30, ccColor4F{1, 1, 1, 1});
    CCTexture2D* texture = straightTexture({255, 255, 255, 255});
    system->setTexture(texture);
    EXPECT_EQ(texture->retainCount(), 2u);
    system->setTexture(nullptr);
    EXPECT_EQ(system->getTexture(), nullptr);
    EXPECT_EQ(texture->retainCount(), 1u) << "the system let go of the old texture";

    emit(system, CCPoint(320, 480));
    system->update(0.01f);
    clear({0, 0, 0, 255});
    const unsigned long before = ccDrawCallCount;
    test::GLCallRecorder calls;
    system->draw();
    EXPECT_EQ(ccDrawCallCount, before);
    EXPECT_EQ(calls.count("glDrawElements"), 0);
    EXPECT_TRUE(test::pixelNear(test::readPixel(320, 480), {0, 0, 0, 255}));
}

TEST_F(ParticleQuadTest, EachUpdateUploadsTheWholeQuadArrayOnceAndCountsItsBytes) {
    CCParticleSystemQuad* system = still(8, 4, ccColor4F{1, 1, 1, 1});
    test::GLCallRecorder calls;
    const unsigned long long bytes = detail::g_vertexBytesUploaded;
    system->update(0.01f);
    EXPECT_EQ(calls.count("glBufferSubData"), 1);
    EXPECT_EQ(calls.count("glBufferData"), 0);
    EXPECT_EQ(detail::g_vertexBytesUploaded - bytes, system->getTotalParticles() * sizeof(ccV3F_C4B_T2F_Quad));
}

}  // namespace
}  // namespace engine
