// The texture atlas: quads in client memory mirrored into a vertex buffer when they change.
#include "CCTextureAtlas.h"

#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCNotificationCenter.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "HostGLExtensions.h"
#include "ccDrawCallCount.h"
#include "ccMacros.h"
#include "detail/AtlasMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine::detail {
namespace {
// The allocator behind every new quad and index block. Called with a null pointer, realloc acts as
// malloc, so each call here makes a fresh block.
AtlasReallocator g_reallocator = &std::realloc;
}  // namespace

// Swaps in another allocator and hands back the one it replaces. A null argument puts std::realloc
// back, so the global is never left null.
AtlasReallocator setAtlasReallocator(AtlasReallocator reallocator) {
    AtlasReallocator previous = g_reallocator;
    g_reallocator = reallocator != nullptr ? reallocator : &std::realloc;
    return previous;
}

}  // namespace engine::detail

namespace engine {
namespace {

// Bytes of one quad, which is four vertices. The index block needs 6 indices per quad: two
// triangles of three.
constexpr std::size_t kQuadBytes = sizeof(ccV3F_C4B_T2F_Quad);
constexpr std::size_t kIndexBytesPerQuad = 6 * sizeof(GLushort);

// Posted when the application returns from the background with a new GL context.
constexpr const char* kComeToForeground = "event_come_to_foreground";

// A new zeroed block through the replaceable allocator; null on failure (or for zero bytes).
void* allocateZeroed(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    // realloc on a null block makes a new one. The memset zeroes it, so places never written hold
    // zeros.
    void* block = detail::g_reallocator(nullptr, bytes);
    if (block != nullptr) std::memset(block, 0, bytes);
    return block;
}

}  // namespace

// Everything starts empty with no GL objects; nothing can be drawn until initWithTexture or
// initWithFile succeeds.
CCTextureAtlas::CCTextureAtlas()
    : m_pIndices(nullptr),
      m_uVAOname(0),
      m_pBuffersVBO{0, 0},
      m_bDirty(false),
      m_uDirtyFirst(0),
      m_uDirtyEnd(0),
      m_uTotalQuads(0),
      m_uCapacity(0),
      m_pTexture(nullptr),
      m_pQuads(nullptr),
      m_bListening(false) {}

CCTextureAtlas::~CCTextureAtlas() {
    // The observer is removed only when this atlas registered one and a notification center is
    // returned.
    CCNotificationCenter* center = detail::existingNotificationCenter();
    if (m_bListening && center != nullptr) {
        center->removeObserver(this, kComeToForeground);
    }
    if (m_pBuffersVBO[0] != 0 || m_pBuffersVBO[1] != 0) {
        // Both buffer names are deleted together; GL ignores a zero name among them.
        CC_GL(glDeleteBuffers(2, m_pBuffersVBO));
    }
    if (m_uVAOname != 0) {
        // The cache remembers the bound vertex array; GL hands a deleted name out again.
        ccGLBindVAO(0);
        const host::GLExtensions& ext = host::glExtensions();
        // Without the extension's delete function, the vertex array is not deleted.
        if (ext.deleteVertexArraysOES != nullptr) {
            CC_GL(ext.deleteVertexArraysOES(1, &m_uVAOname));
        }
    }
    freeArrays();
    // Balances the retain that setTexture took.
    CC_SAFE_RELEASE(m_pTexture);
}

CCTextureAtlas* CCTextureAtlas::create(const char* file, unsigned int capacity) {
    auto* atlas = new CCTextureAtlas();
    // On failure the half-made atlas is deleted outright instead of autoreleased, and null is
    // returned.
    if (atlas->initWithFile(file, capacity)) {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return nullptr;
}

CCTextureAtlas* CCTextureAtlas::createWithTexture(CCTexture2D* texture, unsigned int capacity) {
    auto* atlas = new CCTextureAtlas();
    if (atlas->initWithTexture(texture, capacity)) {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return nullptr;
}

bool CCTextureAtlas::initWithFile(const char* file, unsigned int capacity) {
    // The cache hands back its texture for the file, loading it on first use. The atlas then
    // retains it through initWithTexture.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
    CC_FAIL_IF(texture == nullptr, false, "cannot load the texture '%s'; check the file's name and format",
               file != nullptr ? file : "(null)");
    return initWithTexture(texture, capacity);
}

bool CCTextureAtlas::initWithTexture(CCTexture2D* texture, unsigned int capacity) {
    // Checked before any member changes, so a refused capacity leaves the atlas as it was.
    // Example: 20000 quads would need indices up to 79999, past 65535.
    CC_FAIL_IF(capacity > kCCTextureAtlasMaxQuads, false,
               "cannot hold %u quads: 16-bit indices reach %u quads at most; use several atlases", capacity,
               kCCTextureAtlasMaxQuads);
    m_uTotalQuads = 0;
    m_uCapacity = capacity;
    setTexture(texture);

    // For a capacity of 0 both sizes are 0 and allocateZeroed returns null, which the check below
    // accepts.
    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(allocateZeroed(capacity * kQuadBytes));
    m_pIndices = static_cast<GLushort*>(allocateZeroed(capacity * kIndexBytesPerQuad));
    if (capacity > 0 && (m_pQuads == nullptr || m_pIndices == nullptr)) {
        // Undoes the partial setup: it frees whichever block was made and drops the texture and
        // the capacity, leaving an empty atlas.
        freeArrays();
        CC_SAFE_RELEASE_NULL(m_pTexture);
        m_uCapacity = 0;
        CC_FAIL_RETURN(false, "out of memory for %u quads; ask for a smaller capacity", capacity);
    }

    // The flag keeps a second init from registering the same observer twice.
    if (!m_bListening) {
        CCNotificationCenter::sharedNotificationCenter()->addObserver(
            this, static_cast<NotificationHandler>(&CCTextureAtlas::listenBackToForeground), kComeToForeground,
            nullptr);
        m_bListening = true;
    }
    // Order matters here. The indices must be written before setupVBOandVAO copies them into the
    // index buffer, and setDirty then marks every quad for the first draw.
    setupIndices();
    setupVBOandVAO();
    setDirty(true);
    return true;
}

unsigned int CCTextureAtlas::getTotalQuads() {
    return m_uTotalQuads;
}

unsigned int CCTextureAtlas::getCapacity() {
    return m_uCapacity;
}

CCTexture2D* CCTextureAtlas::getTexture() {
    return m_pTexture;
}

void CCTextureAtlas::setTexture(CCTexture2D* texture) {
    // Retain comes before release, so setting the texture already held does not free it in
    // between.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
}

ccV3F_C4B_T2F_Quad* CCTextureAtlas::getQuads() {
    // The caller may write anywhere: everything is sent again.
    setDirty(true);
    return m_pQuads;
}

void CCTextureAtlas::setQuads(ccV3F_C4B_T2F_Quad* quads) {
    // The old array is freed unless the same pointer comes back.
    if (quads != m_pQuads) std::free(m_pQuads);
    m_pQuads = quads;
    setDirty(true);
}

void CCTextureAtlas::setDirty(bool dirty) {
    // The range is cleared first so that markDirty starts from an empty range instead of widening
    // the old one.
    m_bDirty = false;
    m_uDirtyFirst = m_uDirtyEnd = 0;
    if (dirty) {
        markDirty(0, m_uCapacity);
        // Dirty even with no capacity, as callers expect to read it back.
        m_bDirty = true;
    }
}

void CCTextureAtlas::markDirty(unsigned int first, unsigned int end) {
    // An empty or reversed range changes nothing, not even the flag.
    if (first >= end) {
        return;
    }
    // The dirty state is one range, not a set. After [2,3) and then [9,10) it becomes [2,10), so
    // the six quads between are sent too.
    if (m_uDirtyFirst >= m_uDirtyEnd) {
        m_uDirtyFirst = first;
        m_uDirtyEnd = end;
    } else {
        m_uDirtyFirst = std::min(m_uDirtyFirst, first);
        m_uDirtyEnd = std::max(m_uDirtyEnd, end);
    }
    m_bDirty = true;
}

void CCTextureAtlas::swapQuads(unsigned int first, unsigned int second) {
    // Both places must lie below the capacity, not only below the total.
    CC_FAIL_IF_VOID(first >= m_uCapacity || second >= m_uCapacity, "cannot swap quads %u and %u in an atlas of %u",
                    first, second, m_uCapacity);
    std::swap(m_pQuads[first], m_pQuads[second]);
    // Two marks make one range: swapping 2 and 9 sends quads 2 through 9.
    markDirty(first, first + 1);
    markDirty(second, second + 1);
}

void CCTextureAtlas::setupIndices() {
    // Example: quad 3 gets base 12 and indices 12, 13, 14, 15, 14, 13. At the largest capacity,
    // 16384, the last base is 65532, and its highest index, 65535, still fits a GLushort.
    for (unsigned int i = 0; i < m_uCapacity; ++i) {
        const auto base = static_cast<GLushort>(i * 4);
        GLushort* quad = m_pIndices + i * 6;
        quad[0] = base;
        quad[1] = static_cast<GLushort>(base + 1);
        quad[2] = static_cast<GLushort>(base + 2);
        quad[3] = static_cast<GLushort>(base + 3);
        quad[4] = static_cast<GLushort>(base + 2);
        quad[5] = static_cast<GLushort>(base + 1);
    }
}

void CCTextureAtlas::setAttributePointers() {
    const auto stride = static_cast<GLsizei>(sizeof(ccV3F_C4B_T2F));
    // Offsets are taken into whatever buffer is bound to GL_ARRAY_BUFFER when this runs; both
    // callers bind buffer 0 first.
    CC_GL(glEnableVertexAttribArray(kCCVertexAttrib_Position));
    CC_GL(glEnableVertexAttribArray(kCCVertexAttrib_Color));
    CC_GL(glEnableVertexAttribArray(kCCVertexAttrib_TexCoords));
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, vertices))));
    // The colour bytes are normalized (GL_TRUE), so 0 to 255 reaches the shader as 0 to 1.
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, colors))));
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const GLvoid*>(offsetof(ccV3F_C4B_T2F, texCoords))));
}

void CCTextureAtlas::setupVBOandVAO() {
    const host::GLExtensions& ext = host::glExtensions();
    // Reset first. When GL has no vertex array objects the name stays 0, and every other method
    // reads 0 as the per-draw path.
    m_uVAOname = 0;
    if (ext.hasVertexArrayObjects()) {
        CC_GL(ext.genVertexArraysOES(1, &m_uVAOname));
        // While the vertex array is bound, it records the attribute pointers and the element
        // buffer binding set below.
        ccGLBindVAO(m_uVAOname);
    }
    CC_GL(glGenBuffers(2, m_pBuffersVBO));

    CC_GL(glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]));
    // The buffer is sized to the whole capacity here; later draws only update parts of it in
    // place.
    CC_GL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uCapacity * kQuadBytes), m_pQuads, GL_DYNAMIC_DRAW));
    if (m_uVAOname != 0) setAttributePointers();

    CC_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]));
    CC_GL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uCapacity * kIndexBytesPerQuad), m_pIndices,
                       GL_STATIC_DRAW));

    // The vertex array is unbound before the element buffer is. Unbinding the element buffer while
    // the vertex array is bound would record 0 in it.
    if (m_uVAOname != 0) ccGLBindVAO(0);
    CC_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    CC_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void CCTextureAtlas::mapBuffers() {
    // The vertex array is unbound first, so the element buffer bind and unbind below do not change
    // what the atlas's own vertex array records.
    ccGLBindVAO(0);
    CC_GL(glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]));
    // Re-specifies both buffers at the current capacity, which resizeCapacity needs after changing
    // it. The byte count is added to the shared upload total.
    CC_GL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uCapacity * kQuadBytes), m_pQuads, GL_DYNAMIC_DRAW));
    detail::g_vertexBytesUploaded += m_uCapacity * kQuadBytes;
    CC_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]));
    CC_GL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uCapacity * kIndexBytesPerQuad), m_pIndices,
                       GL_STATIC_DRAW));
    CC_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    CC_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void CCTextureAtlas::listenBackToForeground(CCObject* /*obj*/) {
    // New GL names are made for the new context and every quad is marked, so the next draw fills
    // the new buffer.
    setupVBOandVAO();
    setDirty(true);
}

void CCTextureAtlas::updateQuadOutsideTotal(ccV3F_C4B_T2F_Quad* quad, unsigned int index) {
    CC_FAIL_IF_VOID(index >= m_uCapacity, "quad index %u is outside the capacity %u; resize the atlas first", index,
                    m_uCapacity);
    // Places that come into use between the old total and this one are sent too.
    if (index + 1 > m_uTotalQuads) {
        // Example: with a total of 3 and index 6, places 3 to 6 are marked and the total becomes
        // 7. Places 3 to 5 keep whatever the array held.
        markDirty(m_uTotalQuads, index + 1);
        m_uTotalQuads = index + 1;
    }
    m_pQuads[index] = *quad;
    markDirty(index, index + 1);
}

void CCTextureAtlas::insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index) {
    // A free place is needed. An index equal to the total appends.
    CC_FAIL_IF_VOID(m_uTotalQuads >= m_uCapacity, "the atlas is full (%u quads); resize it first", m_uCapacity);
    CC_FAIL_IF_VOID(index > m_uTotalQuads, "quad index %u is past the %u quads in use", index, m_uTotalQuads);
    // Example: with a total of 5 and index 2, quads 2 to 4 move to places 3 to 5, the total
    // becomes 6, and places 2 to 5 are marked.
    const unsigned int after = m_uTotalQuads - index;
    if (after > 0) {
        std::memmove(&m_pQuads[index + 1], &m_pQuads[index], after * kQuadBytes);
    }
    ++m_uTotalQuads;
    m_pQuads[index] = *quad;
    markDirty(index, m_uTotalQuads);
}

void CCTextureAtlas::removeQuadAtIndex(unsigned int index) {
    CC_FAIL_IF_VOID(index >= m_uTotalQuads, "quad index %u is past the %u quads in use", index, m_uTotalQuads);
    // Example: with a total of 5 and index 1, quads 2 to 4 move to places 1 to 3, the total
    // becomes 4, and places 1 to 3 are marked.
    const unsigned int after = m_uTotalQuads - index - 1;
    if (after > 0) {
        std::memmove(&m_pQuads[index], &m_pQuads[index + 1], after * kQuadBytes);
    }
    --m_uTotalQuads;
    // The place past the new total still holds the quad that moved down, in memory as on GL.
    markDirty(index, m_uTotalQuads);
    // The flag is set even when the range above was empty, as when the last quad is removed.
    m_bDirty = true;
}

void CCTextureAtlas::removeAllQuads() {
    // Only the count changes; the array, the vertex buffer and the dirty range stay as they were.
    m_uTotalQuads = 0;
}

bool CCTextureAtlas::resizeCapacity(unsigned int newCapacity) {
    // With the same capacity there is nothing to do, and nothing is checked.
    if (newCapacity == m_uCapacity) {
        return true;
    }
    CC_FAIL_IF(newCapacity > kCCTextureAtlasMaxQuads, false,
               "cannot grow to %u quads: 16-bit indices reach %u quads at most; the atlas keeps its %u quads",
               newCapacity, kCCTextureAtlasMaxQuads, m_uTotalQuads);

    // New blocks first, so that a failure leaves the atlas exactly as it was.
    auto* quads = static_cast<ccV3F_C4B_T2F_Quad*>(allocateZeroed(newCapacity * kQuadBytes));
    auto* indices = static_cast<GLushort*>(allocateZeroed(newCapacity * kIndexBytesPerQuad));
    if (newCapacity > 0 && (quads == nullptr || indices == nullptr)) {
        std::free(quads);
        std::free(indices);
        CC_FAIL_RETURN(false, "out of memory for %u quads; the atlas keeps its %u quads", newCapacity, m_uTotalQuads);
    }

    // Example: going from capacity 10 to 4 with 7 in use keeps quads 0 to 3 and a total of 4.
    // Growing to 20 copies all 10 quads, and the rest stays zeroed.
    m_uTotalQuads = std::min(m_uTotalQuads, newCapacity);
    // With a new capacity of 0 the new block is null and nothing is copied.
    if (m_pQuads != nullptr && quads != nullptr) {
        std::memcpy(quads, m_pQuads, std::min(m_uCapacity, newCapacity) * kQuadBytes);
    }
    freeArrays();
    m_pQuads = quads;
    m_pIndices = indices;
    m_uCapacity = newCapacity;

    // The indices are rebuilt for the new capacity, both GL buffers are re-specified at its size,
    // and every quad is marked.
    setupIndices();
    mapBuffers();
    setDirty(true);
    return true;
}

void CCTextureAtlas::increaseTotalQuadsWith(unsigned int amount) {
    // What the caller wrote there was not sent while it lay past the total.
    markDirty(m_uTotalQuads, std::min(m_uTotalQuads + amount, m_uCapacity));
    // Example: with a total of 4, an amount of 3 and a capacity of 10, places 4 to 6 are marked
    // and the total becomes 7.
    m_uTotalQuads += amount;
}

void CCTextureAtlas::drawQuads() {
    // Draws quads 0 to total - 1.
    drawNumberOfQuads(m_uTotalQuads, 0);
}

void CCTextureAtlas::uploadDirtyQuads(unsigned int drawnEnd) {
    // The buffer holds the whole capacity (made so by setupVBOandVAO and mapBuffers) and is
    // updated in place: re-specifying it would make the driver allocate and free a buffer of the
    // atlas's size on every frame that changes a quad. Places past the quads in use (and past
    // those drawn) are not sent: whatever brings them into use marks them again.
    const unsigned int inUse = std::min(std::max(m_uTotalQuads, drawnEnd), m_uCapacity);
    // Example: with a total of 5, drawnEnd 8, capacity 10 and dirty range [3,10), inUse is 8.
    // Quads 3 to 7 are sent, starting three quads' bytes into the buffer.
    const unsigned int end = std::min(m_uDirtyEnd, inUse);
    if (m_uDirtyFirst < end) {
        const auto offset = static_cast<GLintptr>(m_uDirtyFirst * kQuadBytes);
        const auto bytes = static_cast<GLsizeiptr>((end - m_uDirtyFirst) * kQuadBytes);
        CC_GL(glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, m_pQuads + m_uDirtyFirst));
        detail::g_vertexBytesUploaded += static_cast<unsigned long long>(bytes);
    }
    // Clears the whole range, including any part past inUse that was not sent.
    setDirty(false);
}

void CCTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start) {
    // With nothing to draw, no state changes, and the dirty range waits for a later draw.
    if (n == 0) {
        return;
    }
    // The check is written as start > capacity - n, with n checked first, so start + n cannot
    // wrap. Example: with capacity 10, n of 4 and start 7, the draw is refused because 7 > 6.
    CC_FAIL_IF_VOID(n > m_uCapacity || start > m_uCapacity - n, "cannot draw %u quads from %u in an atlas of %u", n,
                    start, m_uCapacity);
    // With no texture, texture 0 is bound.
    ccGLBindTexture2D(m_pTexture != nullptr ? m_pTexture->getName() : 0);

    if (m_uVAOname != 0) {
        // The vertex array does not record the GL_ARRAY_BUFFER binding. The buffer is bound only
        // for the upload and unbound before the vertex array is bound.
        if (m_bDirty) {
            CC_GL(glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]));
            // Passing start + n lets quads drawn past the total still be sent.
            uploadDirtyQuads(start + n);
            CC_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
        }
        ccGLBindVAO(m_uVAOname);
    } else {
        // Without vertex array objects the attribute state is set up for every draw.
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        CC_GL(glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]));
        if (m_bDirty) {
            uploadDirtyQuads(start + n);
        }
        setAttributePointers();
        CC_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]));
    }

    // The offset is in bytes into the index buffer: quad start's indices begin at start * 12
    // bytes.
    CC_GL(glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT,
                         reinterpret_cast<const GLvoid*>(start * kIndexBytesPerQuad)));
    ++ccDrawCallCount;

    // Only the per-draw path leaves buffers bound; the vertex array keeps its own bindings.
    if (m_uVAOname == 0) {
        CC_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
        CC_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    }
}

void CCTextureAtlas::freeArrays() {
    CC_SAFE_FREE(m_pQuads);
    CC_SAFE_FREE(m_pIndices);
}

}  // namespace engine
