/*
 * Keeps one textured, coloured quad per particle and draws the live ones. updateQuadWithParticle
 * writes each particle's corners and colour into the system's own quad array, or into its batch
 * node's atlas when it has one. postStep uploads the own array to the vertex buffer, and draw
 * issues one indexed draw over the first m_uParticleIdx quads. The own arrays, the six-index
 * pattern and the GL buffers exist only while no batch node is set; setBatchNode copies the quads
 * into the atlas or rebuilds local storage. initWithTotalParticles sets everything up and
 * registers for the foreground notification, on which an unbatched system re-creates its GL
 * objects.
 */
#include "CCParticleSystemQuad.h"

#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCNotificationCenter.h"
#include "CCParticleBatchNode.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "HostGLExtensions.h"
#include "ccContentScale.h"
#include "ccDrawCallCount.h"
#include "ccMacros.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Name of the notification that triggers setupBuffers; the destructor and initWithTotalParticles
// remove the observer under this same name.
constexpr const char* kComeToForeground = "event_come_to_foreground";
// Two triangles per quad, sharing two of its four vertices, so a quad needs six indices but only
// four vertices.
constexpr size_t kIndicesPerQuad = 6;

// Points the three attributes at the buffer currently bound to GL_ARRAY_BUFFER, so that buffer
// must be bound first; with a vertex array object bound, the pointers are recorded into it.
// Offsets are byte offsets inside one ccV3F_C4B_T2F, and the stride is one vertex. Position reads
// two floats, so z is never read. Colour bytes are normalised, so 255 arrives as 1.0.
void setAttributePointers() {
    const auto stride = static_cast<GLsizei>(sizeof(ccV3F_C4B_T2F));
    CC_GL(glEnableVertexAttribArray(kCCVertexAttrib_Position));
    CC_GL(glEnableVertexAttribArray(kCCVertexAttrib_Color));
    CC_GL(glEnableVertexAttribArray(kCCVertexAttrib_TexCoords));
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, vertices))));
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, colors))));
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, texCoords))));
}

}  // namespace

// Zero GL names make deleteBuffers skip deletion when the destructor runs on a system that never
// set up buffers.
CCParticleSystemQuad::CCParticleSystemQuad()
    : m_pQuads(nullptr), m_pIndices(nullptr), m_uVAOname(0), m_pBuffersVBO{0, 0} {}

CCParticleSystemQuad::~CCParticleSystemQuad() {
    // A batched system already gave up its arrays and GL objects in setBatchNode, so only an
    // unbatched one releases them here.
    if (m_pBatchNode == nullptr) {
        freeBuffers();
        deleteBuffers();
    }
    if (CCNotificationCenter* center = detail::existingNotificationCenter()) {
        center->removeObserver(this, kComeToForeground);
    }
}

CCParticleSystemQuad* CCParticleSystemQuad::create() {
    auto* system = new CCParticleSystemQuad();
    if (system->init()) {
        system->autorelease();
        return system;
    }
    // A failed initialisation may already have scheduled the update, which retained the system.
    system->unscheduleUpdate();
    // Balances the new; on success autorelease hands ownership to the pool instead.
    system->release();
    return nullptr;
}

CCParticleSystemQuad* CCParticleSystemQuad::createWithFile(const char* plistFile) {
    auto* system = new CCParticleSystemQuad();
    if (system->initWithFile(plistFile)) {
        system->autorelease();
        return system;
    }
    // A failed initialisation may already have scheduled the update, which retained the system.
    system->unscheduleUpdate();
    system->release();
    return nullptr;
}

bool CCParticleSystemQuad::initWithTotalParticles(unsigned int numberOfParticles) {
    // The limit is checked before the base class allocates anything, so an oversized request
    // leaves nothing to undo.
    CC_FAIL_IF(numberOfParticles > kCCParticleQuadMaxParticles, false,
               "%u particles asked for; a system holds at most %u, so split the effect", numberOfParticles,
               kCCParticleQuadMaxParticles);
    // The order matters: the base class sets m_uTotalParticles, which allocateBuffers sizes from,
    // and the indices must be filled before setupBuffers uploads them as static data.
    if (!CCParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
    if (!allocateBuffers()) return false;
    fillIndices();
    setupBuffers();
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    CCNotificationCenter* center = CCNotificationCenter::sharedNotificationCenter();
    // Removing before adding keeps a repeated initialisation from registering the handler twice.
    center->removeObserver(this, kComeToForeground);
    center->addObserver(this, static_cast<NotificationHandler>(&CCParticleSystemQuad::onComeToForeground),
                        kComeToForeground, nullptr);
    return true;
}

// Any earlier arrays are freed first, and the calloc'd quads start zeroed. With zero particles,
// one element is still requested, so a valid empty system gets non-null pointers and is not taken
// for a failed allocation. If either allocation fails, both are freed, leaving both pointers null.
bool CCParticleSystemQuad::allocateBuffers() {
    freeBuffers();
    const size_t n = m_uTotalParticles;
    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(calloc(n > 0 ? n : 1, sizeof(ccV3F_C4B_T2F_Quad)));
    m_pIndices = static_cast<GLushort*>(calloc(n > 0 ? n * kIndicesPerQuad : 1, sizeof(GLushort)));
    if (m_pQuads == nullptr || m_pIndices == nullptr) {
        freeBuffers();
        return false;
    }
    return true;
}

void CCParticleSystemQuad::freeBuffers() {
    CC_SAFE_FREE(m_pQuads);
    CC_SAFE_FREE(m_pIndices);
}

// Quad i uses vertices 4i to 4i+3. For example, i = 2 gives 8, 9, 10, 11, 10, 9: triangles
// (8,9,10) and (11,10,9). The particle limit keeps 4i+3 inside GLushort.
void CCParticleSystemQuad::fillIndices() {
    for (unsigned int i = 0; i < m_uTotalParticles; ++i) {
        GLushort* six = m_pIndices + i * kIndicesPerQuad;
        const auto base = static_cast<GLushort>(i * 4);
        six[0] = base;
        six[1] = static_cast<GLushort>(base + 1);
        six[2] = static_cast<GLushort>(base + 2);
        six[3] = static_cast<GLushort>(base + 3);
        six[4] = static_cast<GLushort>(base + 2);
        six[5] = static_cast<GLushort>(base + 1);
    }
}

void CCParticleSystemQuad::deleteBuffers() {
    // Both names are generated together in setupBuffers, so they are deleted together; zero names
    // mean there is nothing to delete.
    if (m_pBuffersVBO[0] != 0 || m_pBuffersVBO[1] != 0) {
        CC_GL(glDeleteBuffers(2, m_pBuffersVBO));
        m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    }
    if (m_uVAOname != 0) {
        // Unbinds through the state cache before deleting, so the cached binding does not keep
        // naming the deleted object.
        ccGLBindVAO(0);
        CC_GL(host::glExtensions().deleteVertexArraysOES(1, &m_uVAOname));
        m_uVAOname = 0;
    }
}

// Deletes the old objects first, so it can run again after a foreground notification or growth. A
// vertex array object is made only when the extension is present. It then records the attribute
// pointers and element buffer, which draw otherwise sets on every call. The vertex buffer is
// dynamic because postStep rewrites it; the index buffer is static.
void CCParticleSystemQuad::setupBuffers() {
    deleteBuffers();
    const host::GLExtensions& ext = host::glExtensions();
    if (ext.hasVertexArrayObjects()) {
        CC_GL(ext.genVertexArraysOES(1, &m_uVAOname));
        ccGLBindVAO(m_uVAOname);
    }
    CC_GL(glGenBuffers(2, m_pBuffersVBO));

    CC_GL(glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]));
    // Sized for m_uTotalParticles quads, not only the live ones, so postStep can overwrite the
    // whole range.
    CC_GL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uTotalParticles * sizeof(ccV3F_C4B_T2F_Quad)),
                       m_pQuads, GL_DYNAMIC_DRAW));
    if (m_uVAOname != 0) setAttributePointers();

    // Binding the element buffer while the vertex array object is bound makes it part of that
    // object's state.
    CC_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]));
    CC_GL(glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(m_uTotalParticles * kIndicesPerQuad * sizeof(GLushort)), m_pIndices,
                       GL_STATIC_DRAW));

    // The vertex array object is unbound before the element buffer is unbound; the other way round
    // would clear the element binding it just recorded.
    if (m_uVAOname != 0) ccGLBindVAO(0);
    CC_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    CC_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void CCParticleSystemQuad::onComeToForeground(CCObject* sender) {
    CC_UNUSED_PARAM(sender);
    // A batched system owns no GL buffers, so only an unbatched one rebuilds them from its client
    // arrays.
    if (m_pBatchNode == nullptr) setupBuffers();
}

// Converts a rectangle in points to texture coordinates: multiply by the content scale, then
// divide by the texture's pixel size. For example, scale 2, rect (16, 0, 32, 32) and a 128x64
// texture give left 0.25, right 0.75, top 0 and bottom 1. Without a texture, the rectangle's own
// width and height are the divisors.
void CCParticleSystemQuad::initTexCoordsWithRect(const CCRect& rect) {
    const float scale = CC_CONTENT_SCALE_FACTOR();
    float wide = rect.size.width;
    float high = rect.size.height;
    // When batched, the batch node's texture is the one drawn, so its size sets the coordinates.
    CCTexture2D* texture = m_pBatchNode != nullptr ? m_pBatchNode->getTexture() : m_pTexture;
    if (texture != nullptr) {
        wide = static_cast<float>(texture->getPixelsWide());
        high = static_cast<float>(texture->getPixelsHigh());
    }
    const float left = rect.origin.x * scale / wide;
    const float right = left + rect.size.width * scale / wide;
    const float top = rect.origin.y * scale / high;
    const float bottom = top + rect.size.height * scale / high;

    ccV3F_C4B_T2F_Quad* quads = m_pQuads;
    unsigned int start = 0;
    // A batched system's quads are the atlas entries starting at m_uAtlasIndex, one per particle.
    if (m_pBatchNode != nullptr) {
        quads = m_pBatchNode->getTextureAtlas()->getQuads();
        start = m_uAtlasIndex;
    }
    // No quad storage (an unbatched system whose arrays were freed) leaves nothing to write.
    if (quads == nullptr) return;
    // Every quad gets the same coordinates; v grows from top (rect origin) to bottom.
    for (unsigned int i = start; i < start + m_uTotalParticles; ++i) {
        ccV3F_C4B_T2F_Quad& q = quads[i];
        q.tl.texCoords = ccTex2F{left, top};
        q.tr.texCoords = ccTex2F{right, top};
        q.bl.texCoords = ccTex2F{left, bottom};
        q.br.texCoords = ccTex2F{right, bottom};
    }
}

void CCParticleSystemQuad::setTextureWithRect(CCTexture2D* texture, const CCRect& rect) {
    if (texture == nullptr) {
        CCParticleSystem::setTexture(nullptr);
        return;
    }
    // Compares GL names, so a different CCTexture2D wrapping the same GL texture does not reset
    // the texture; the coordinates are recomputed either way.
    if (m_pTexture == nullptr || texture->getName() != m_pTexture->getName()) CCParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

void CCParticleSystemQuad::setTexture(CCTexture2D* texture) {
    if (texture == nullptr) {
        CCParticleSystem::setTexture(nullptr);
        return;
    }
    const CCSize size = texture->getContentSize();
    // The rectangle is in points (content size), matching what initTexCoordsWithRect expects.
    setTextureWithRect(texture, CCRect(0, 0, size.width, size.height));
}

// Writes one particle's quad. A batched system writes to the atlas at its own start plus the
// particle's atlasIndex; an unbatched one writes to slot m_uParticleIdx of its own array. With
// m_bOpacityModifyRGB the colour is premultiplied: r 1.0 and a 0.5 give r 127 (127.5 truncated)
// and a 127; otherwise r is 255.
void CCParticleSystemQuad::updateQuadWithParticle(ccParticle* particle, const CCPoint& newPosition) {
    ccV3F_C4B_T2F_Quad* quad;
    if (m_pBatchNode != nullptr) {
        quad = m_pBatchNode->getTextureAtlas()->getQuads() + m_uAtlasIndex + particle->atlasIndex;
    } else {
        quad = m_pQuads + m_uParticleIdx;
    }

    const ccColor4F& c = particle->color;
    const float a = c.a;
    const ccColor4B color = m_bOpacityModifyRGB
                                ? ccColor4B{static_cast<GLubyte>(c.r * a * 255), static_cast<GLubyte>(c.g * a * 255),
                                            static_cast<GLubyte>(c.b * a * 255), static_cast<GLubyte>(a * 255)}
                                : ccColor4B{static_cast<GLubyte>(c.r * 255), static_cast<GLubyte>(c.g * 255),
                                            static_cast<GLubyte>(c.b * 255), static_cast<GLubyte>(a * 255)};
    quad->bl.colors = color;
    quad->br.colors = color;
    quad->tl.colors = color;
    quad->tr.colors = color;

    // h is half the particle's size, so the square is centred on newPosition.
    const float h = particle->size / 2;
    const float x = newPosition.x;
    const float y = newPosition.y;
    // An unrotated particle skips the sine and cosine and places its corners directly.
    if (particle->rotation != 0) {
        // The angle is negated, so the corners turn the opposite way to the standard
        // counter-clockwise rotation.
        const float r = -particle->rotation * 0.017453292f;
        const float cr = cosf(r);
        const float sr = sinf(r);
        // Rotates a corner offset (dx, dy) about the particle's position. For example, with cr 0
        // and sr -1, the tl offset (-h, h) lands at (x + h, y + h).
        auto corner = [&](ccV3F_C4B_T2F& v, float dx, float dy) {
            v.vertices.x = x + dx * cr - dy * sr;
            v.vertices.y = y + dx * sr + dy * cr;
        };
        corner(quad->tl, -h, h);
        corner(quad->bl, -h, -h);
        corner(quad->tr, h, h);
        corner(quad->br, h, -h);
    } else {
        quad->tl.vertices.x = x - h;
        quad->tl.vertices.y = y + h;
        quad->bl.vertices.x = x - h;
        quad->bl.vertices.y = y - h;
        quad->tr.vertices.x = x + h;
        quad->tr.vertices.y = y + h;
        quad->br.vertices.x = x + h;
        quad->br.vertices.y = y - h;
    }
}

// Uploads the whole array of m_uTotalParticles quads each step, not only the live ones, and counts
// the bytes in the shared upload counter.
void CCParticleSystemQuad::postStep() {
    // A batched system freed its arrays and buffers, so it returns here; its quads live in the
    // atlas.
    if (m_pQuads == nullptr || m_pBuffersVBO[0] == 0) return;
    CC_GL(glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]));
    CC_GL(glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_uTotalParticles * sizeof(ccV3F_C4B_T2F_Quad)),
                          m_pQuads));
    detail::g_vertexBytesUploaded += m_uTotalParticles * sizeof(ccV3F_C4B_T2F_Quad);
    CC_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
}

void CCParticleSystemQuad::draw() {
    // A system without a texture (a definition with neither a texture file nor image data, or a
    // texture cleared with null) draws nothing rather than sampling whatever unit 0 holds.
    if (m_pTexture == nullptr || m_pBatchNode != nullptr) return;

    // A missing program returns only after the server state is enabled.
    ccGLEnable(m_eGLServerState);
    CCGLProgram* program = getShaderProgram();
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins();

    ccGLBindTexture2D(m_pTexture->getName());
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);

    // With a vertex array object, one bind restores the attribute pointers and element buffer that
    // setupBuffers recorded.
    if (m_uVAOname != 0) {
        ccGLBindVAO(m_uVAOname);
    } else {
        // Without vertex array objects the attribute state is set up for every draw.
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        CC_GL(glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]));
        setAttributePointers();
        CC_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]));
    }

    // Draws only the first m_uParticleIdx quads: 10 live particles give 60 indices. A null offset
    // starts at the beginning of the bound element buffer.
    CC_GL(glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_uParticleIdx * kIndicesPerQuad), GL_UNSIGNED_SHORT,
                         nullptr));
    ++ccDrawCallCount;

    // Only the path without a vertex array object bound raw buffers, so only it unbinds them.
    if (m_uVAOname == 0) {
        CC_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
        CC_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    }
}

// Shrinking, or growing within m_uAllocatedParticles, only changes m_uTotalParticles and keeps the
// memory; 100 allocated and 50 asked for just sets 50. Growing beyond the allocation reallocates.
// Each realloc result replaces the old pointer only when non-null, so a failed call leaves the old
// block owned. Both paths end in resetSystem.
void CCParticleSystemQuad::setTotalParticles(unsigned int total) {
    if (total > m_uAllocatedParticles) {
        CC_FAIL_IF_VOID(total > kCCParticleQuadMaxParticles,
                        "%u particles asked for; a system holds at most %u, so split the effect", total,
                        kCCParticleQuadMaxParticles);
        auto* particles = static_cast<ccParticle*>(realloc(m_pParticles, total * sizeof(ccParticle)));
        if (particles != nullptr) m_pParticles = particles;
        // A batched system owns no quads or indices, so only its particle pool grows.
        auto* quads = static_cast<ccV3F_C4B_T2F_Quad*>(
            m_pBatchNode == nullptr ? realloc(m_pQuads, total * sizeof(ccV3F_C4B_T2F_Quad)) : m_pQuads);
        if (quads != nullptr) m_pQuads = quads;
        auto* indices = static_cast<GLushort*>(
            m_pBatchNode == nullptr ? realloc(m_pIndices, total * kIndicesPerQuad * sizeof(GLushort)) : m_pIndices);
        if (indices != nullptr) m_pIndices = indices;
        const bool ownArrays = m_pBatchNode == nullptr;
        CC_FAIL_IF_VOID(particles == nullptr || (ownArrays && (quads == nullptr || indices == nullptr)),
                        "could not grow the particle pool to %u; it keeps %u particles", total, m_uAllocatedParticles);
        // Everything is zeroed, including particles and quads that held data before.
        memset(static_cast<void*>(m_pParticles), 0, total * sizeof(ccParticle));
        if (ownArrays) {
            memset(m_pQuads, 0, total * sizeof(ccV3F_C4B_T2F_Quad));
            memset(m_pIndices, 0, total * kIndicesPerQuad * sizeof(GLushort));
        }
        m_uAllocatedParticles = total;
        m_uTotalParticles = total;
        if (m_pBatchNode != nullptr) {
            // Batched particles take consecutive atlas slots 0 to total - 1, offset later by
            // m_uAtlasIndex.
            for (unsigned int i = 0; i < total; ++i) m_pParticles[i].atlasIndex = i;
        } else {
            // Unbatched storage gets its fresh index pattern before setupBuffers uploads it and
            // resizes the GL buffers.
            fillIndices();
            setupBuffers();
        }
    } else {
        m_uTotalParticles = total;
    }
    resetSystem();
}

// Leaving a batch rebuilds local arrays and GL buffers. Joining from unbatched copies the current
// quads into the atlas at m_uAtlasIndex, then frees the local arrays and buffers. Moving from one
// batch node to another changes only the base class's batch node.
void CCParticleSystemQuad::setBatchNode(CCParticleBatchNode* batchNode) {
    if (m_pBatchNode == batchNode) return;
    CCParticleBatchNode* oldBatch = m_pBatchNode;
    CCParticleSystem::setBatchNode(batchNode);

    if (batchNode == nullptr) {
        if (allocateBuffers()) {
            fillIndices();
            // The texture is set before setupBuffers, so the uploaded quads already carry texture
            // coordinates from the old batch's texture.
            setTexture(oldBatch != nullptr ? oldBatch->getTexture() : nullptr);
            setupBuffers();
        }
    } else if (oldBatch == nullptr) {
        ccV3F_C4B_T2F_Quad* batchQuads = batchNode->getTextureAtlas()->getQuads();
        if (batchQuads != nullptr && m_pQuads != nullptr) {
            memcpy(batchQuads + m_uAtlasIndex, m_pQuads, m_uTotalParticles * sizeof(ccV3F_C4B_T2F_Quad));
        }
        freeBuffers();
        deleteBuffers();
    }
}

}  // namespace engine
