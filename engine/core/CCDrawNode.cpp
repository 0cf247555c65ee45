// The draw node: polygon tessellation into antialiased triangles, the growing vertex buffer and its
// single draw call.
#include "CCDrawNode.h"

#include "CCCommon.h"

#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCPointExtension.h"
#include "CCShaderCache.h"
#include "HostGLExtensions.h"
#include "ccDrawCallCount.h"
#include "ccMacros.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine {
namespace {

constexpr unsigned int kInitialCapacity = 512;
constexpr GLsizei kVertexBytes = sizeof(ccV2F_C4B_T2F);

// Channels as bytes, truncated toward zero.
ccColor4B toBytes(const ccColor4F& c) {
    // Truncation means 0.5 gives 127.5 and then 127, while 1.0 gives 255.
    return ccColor4B{static_cast<GLubyte>(c.r * 255), static_cast<GLubyte>(c.g * 255), static_cast<GLubyte>(c.b * 255),
                     static_cast<GLubyte>(c.a * 255)};
}

// Rotates a quarter turn counter-clockwise, so (1, 0) becomes (0, 1). Applied to an edge
// direction, it gives that edge's unit normal once normalized.
CCPoint perp(const CCPoint& v) {
    return CCPoint(-v.y, v.x);
}

// Writes one vertex and advances the cursor. Nothing here checks the end of the buffer, so the
// caller must have reserved room for every put.
void put(ccV2F_C4B_T2F*& out, const CCPoint& position, const ccColor4B& color, const CCPoint& texCoord) {
    out->vertices = ccVertex2F{position.x, position.y};
    out->colors = color;
    out->texCoords = ccTex2F{texCoord.x, texCoord.y};
    ++out;
}

}  // namespace

// Nothing is allocated here. The CPU buffer and the GL names come from init, which create calls.
CCDrawNode::CCDrawNode()
    : m_uVao(0),
      m_uVbo(0),
      m_uBufferCapacity(0),
      m_nBufferCount(0),
      m_pBuffer(nullptr),
      m_sBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_bDirty(false) {}

// free accepts the null buffer of a node whose init never ran. Each GL name is deleted only when
// it was made, that is when it is non-zero.
CCDrawNode::~CCDrawNode() {
    free(m_pBuffer);
    m_pBuffer = nullptr;
    if (m_uVbo != 0) {
        CC_GL(glDeleteBuffers(1, &m_uVbo));
        m_uVbo = 0;
    }
    if (m_uVao != 0) {
        // The state cache remembers the bound vertex array, and GL hands a deleted name out
        // again: unbind through the cache so a later array with the same name is really bound.
        ccGLBindVAO(0);
        const host::GLExtensions& ext = host::glExtensions();
        // The array name is deleted only through the extension entry point; the field is cleared
        // either way.
        if (ext.deleteVertexArraysOES != nullptr) {
            CC_GL(ext.deleteVertexArraysOES(1, &m_uVao));
        }
        m_uVao = 0;
    }
}

CCDrawNode* CCDrawNode::create() {
    auto* node = new CCDrawNode();
    // On failure the bare node is deleted outright rather than released.
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

// The CPU buffer is sized before the GL buffer is created, because glBufferData below takes its
// size and data from the capacity that ensureCapacity has just set.
bool CCDrawNode::init() {
    m_sBlendFunc = ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionLengthTexureColor));
    // On a fresh node (0 used, capacity 0) this grows the buffer to 0 + max(0, 512) = 512
    // vertices.
    ensureCapacity(kInitialCapacity);

    const host::GLExtensions& ext = host::glExtensions();
    // While the vertex array is bound, the attribute setup below is recorded in it, so render only
    // has to bind it again.
    if (ext.hasVertexArrayObjects()) {
        CC_GL(ext.genVertexArraysOES(1, &m_uVao));
        ccGLBindVAO(m_uVao);
    }
    CC_GL(glGenBuffers(1, &m_uVbo));
    CC_GL(glBindBuffer(GL_ARRAY_BUFFER, m_uVbo));
    CC_GL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uBufferCapacity) * kVertexBytes, m_pBuffer,
                       GL_STREAM_DRAW));
    // Each attribute pointer captures the buffer bound at that moment. The vertex array therefore
    // keeps reading m_uVbo after the array buffer is unbound below.
    if (m_uVao != 0) {
        CC_GL(glEnableVertexAttribArray(kCCVertexAttrib_Position));
        CC_GL(glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, kVertexBytes,
                                    reinterpret_cast<const GLvoid*>(offsetof(ccV2F_C4B_T2F, vertices))));
        CC_GL(glEnableVertexAttribArray(kCCVertexAttrib_Color));
        CC_GL(glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexBytes,
                                    reinterpret_cast<const GLvoid*>(offsetof(ccV2F_C4B_T2F, colors))));
        CC_GL(glEnableVertexAttribArray(kCCVertexAttrib_TexCoords));
        CC_GL(glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, kVertexBytes,
                                    reinterpret_cast<const GLvoid*>(offsetof(ccV2F_C4B_T2F, texCoords))));
    }
    CC_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    // Unbinding the array through the cache keeps later GL calls from altering this node's
    // recorded state, and keeps the cache's record correct.
    if (m_uVao != 0) ccGLBindVAO(0);
    // Marking the buffer dirty makes the first render upload it again, including any triangles
    // added before that render.
    m_bDirty = true;
    return true;
}

void CCDrawNode::ensureCapacity(unsigned int count) {
    // The new vertices fit when the used count plus the request stays within capacity.
    if (static_cast<unsigned int>(m_nBufferCount) + count <= m_uBufferCapacity) return;
    // The used count never exceeds capacity, so growing by at least count always makes the request
    // fit. For example, with capacity 512, 400 used and a request of 300: 700 > 512, so capacity
    // becomes 512 + max(512, 300) = 1024. A request of 1000 would give 1512 instead.
    const unsigned int capacity = m_uBufferCapacity + std::max(m_uBufferCapacity, count);
    auto* grown = static_cast<ccV2F_C4B_T2F*>(realloc(m_pBuffer, capacity * sizeof(ccV2F_C4B_T2F)));
    // realloc leaves the old block in place on failure, so the buffer and capacity stay as they
    // were. Callers must re-check the room afterwards, as drawPolygon does.
    if (grown == nullptr) {
        CCLog("CCDrawNode::ensureCapacity: cannot grow to %u vertices; the new triangles are dropped", capacity);
        return;
    }
    m_pBuffer = grown;
    m_uBufferCapacity = capacity;
}

void CCDrawNode::drawPolygon(const CCPoint* verts, unsigned int count, const ccColor4F& fillColor, float borderWidth,
                             const ccColor4F& borderColor) {
    // The fill fan needs count - 2 triangles and the edges a closed loop: with fewer than two
    // points the vertex count 9 x count - 6 would be negative.
    if (verts == nullptr || count < 2) {
        CCLog("CCDrawNode::drawPolygon: %u points; a polygon needs at least 2 (3 for a fill), nothing drawn", count);
        return;
    }
    // For each vertex, offsets holds the miter vector that moves it off both adjacent edges at
    // once, and normals holds the unit normal of the edge leaving it.
    std::vector<CCPoint> offsets(count);
    std::vector<CCPoint> normals(count);
    for (unsigned int i = 0; i < count; ++i) {
        // The indices wrap around, so vertex 0 takes its previous edge from the last vertex, and
        // the last vertex's next edge ends at vertex 0.
        const CCPoint& prev = verts[(i + count - 1) % count];
        const CCPoint& cur = verts[i];
        const CCPoint& next = verts[(i + 1) % count];
        const CCPoint nIn = ccPointNormalize(perp(CCPoint(cur.x - prev.x, cur.y - prev.y)));
        const CCPoint nOut = ccPointNormalize(perp(CCPoint(next.x - cur.x, next.y - cur.y)));
        const float dot = nIn.x * nOut.x + nIn.y * nOut.y;
        // The miter of the corner; the reciprocal is taken in double precision.
        const float scale = static_cast<float>(1.0 / (static_cast<double>(dot) + 1.0));
        // The offset is the sum of the two normals times 1 / (dot + 1). On a straight run dot is
        // 1, scale is 0.5, and the offset is the normal itself. At a right angle dot is 0 and
        // scale is 1, so e.g. (0, 1) + (1, 0) has length about 1.41 and moves the vertex exactly
        // one unit from each edge.
        offsets[i] = CCPoint((nIn.x + nOut.x) * scale, (nIn.y + nOut.y) * scale);
        normals[i] = nOut;
    }
    // A border needs both a visible colour and a positive width; without either, the half-unit
    // fringe is drawn instead.
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // Without a border, each fill vertex is pulled in by half its offset. That puts it exactly on
    // the fringe's inner line, so fill and fringe meet without gap or overlap.
    const float inset = outline ? 0.0f : 0.5f;

    // There are 3 × (count - 2) fill vertices plus 6 per edge. Three points give 3 + 18 = 21; two
    // points give 0 + 12 = 12.
    const unsigned int vertexCount = 9 * count - 6;
    ensureCapacity(vertexCount);
    // If growing failed, the whole polygon is dropped and the buffer is left untouched.
    if (static_cast<unsigned int>(m_nBufferCount) + vertexCount > m_uBufferCapacity) return;
    // Writing starts after the vertices already present, so earlier polygons are kept.
    ccV2F_C4B_T2F* out = m_pBuffer + m_nBufferCount;

    const ccColor4B fill = toBytes(fillColor);
    const CCPoint zero(0.0f, 0.0f);
    auto insetPoint = [&](unsigned int i) {
        return CCPoint(verts[i].x - offsets[i].x * inset, verts[i].y - offsets[i].y * inset);
    };
    // The triangles (0, i+1, i+2) fan out from vertex 0, which covers the polygon when it is
    // convex. With two points the loop does not run.
    for (unsigned int i = 0; i + 2 < count; ++i) {
        put(out, insetPoint(0), fill, zero);
        put(out, insetPoint(i + 1), fill, zero);
        put(out, insetPoint(i + 2), fill, zero);
    }

    // With a border, each edge strip reaches borderWidth to either side of the vertex line.
    // Without one, the strip is half a unit each side, and its inner line coincides with the inset
    // fill.
    const float width = outline ? borderWidth : 0.5f;
    const ccColor4B edge = outline ? toBytes(borderColor) : fill;
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned int j = (i + 1) % count;
        // n belongs to the edge from i to j, so both ends of the edge carry the same normal even
        // though their offsets differ.
        const CCPoint& n = normals[i];
        const CCPoint minusN(-n.x, -n.y);
        const CCPoint inner0(verts[i].x - offsets[i].x * width, verts[i].y - offsets[i].y * width);
        const CCPoint inner1(verts[j].x - offsets[j].x * width, verts[j].y - offsets[j].y * width);
        const CCPoint outer0(verts[i].x + offsets[i].x * width, verts[i].y + offsets[i].y * width);
        const CCPoint outer1(verts[j].x + offsets[j].x * width, verts[j].y + offsets[j].y * width);
        // A border fades on both sides; the fringe of a plain fill only outwards.
        const CCPoint innerTex = outline ? minusN : zero;
        // Each edge quad is two triangles, (inner0, inner1, outer1) and (inner0, outer0, outer1).
        // The texture coordinate holds n on the outer line, and on the inner line either -n for a
        // border or zero for a fringe.
        put(out, inner0, edge, innerTex);
        put(out, inner1, edge, innerTex);
        put(out, outer1, edge, n);
        put(out, inner0, edge, innerTex);
        put(out, outer0, edge, n);
        put(out, outer1, edge, n);
    }
    // The count grows only after every vertex is written, and the room check above keeps it within
    // capacity.
    m_nBufferCount += static_cast<int>(vertexCount);
    m_bDirty = true;
}

void CCDrawNode::draw() {
    // Blend and program go through the state cache before render. A node without a program still
    // issues its draw with whichever program is current.
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    CCGLProgram* program = getShaderProgram();
    if (program != nullptr) {
        program->use();
        program->setUniformsForBuiltins();
    }
    render();
}

void CCDrawNode::render() {
    // Only a changed buffer is sent, but then the whole allocated capacity goes, not just the used
    // vertices. The upload counter grows by those same bytes.
    if (m_bDirty) {
        CC_GL(glBindBuffer(GL_ARRAY_BUFFER, m_uVbo));
        CC_GL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uBufferCapacity) * kVertexBytes, m_pBuffer,
                           GL_STREAM_DRAW));
        detail::g_vertexBytesUploaded += static_cast<unsigned long long>(m_uBufferCapacity) * kVertexBytes;
        m_bDirty = false;
    }
    if (m_uVao != 0) {
        ccGLBindVAO(m_uVao);
    } else {
        // Without vertex array objects the three attributes are pointed at the buffer each time.
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        // Without a vertex array the attribute pointers are shared GL state that other drawing
        // changes, so they are set again each time with m_uVbo bound.
        CC_GL(glBindBuffer(GL_ARRAY_BUFFER, m_uVbo));
        CC_GL(glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, kVertexBytes,
                                    reinterpret_cast<const GLvoid*>(offsetof(ccV2F_C4B_T2F, vertices))));
        CC_GL(glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexBytes,
                                    reinterpret_cast<const GLvoid*>(offsetof(ccV2F_C4B_T2F, colors))));
        CC_GL(glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, kVertexBytes,
                                    reinterpret_cast<const GLvoid*>(offsetof(ccV2F_C4B_T2F, texCoords))));
    }
    // This draws exactly the used vertices. An empty node draws zero vertices but still counts a
    // draw call.
    CC_GL(glDrawArrays(GL_TRIANGLES, 0, m_nBufferCount));
    // No array buffer is left bound, so later client-side vertex pointers, such as those of the
    // drawing primitives, are read from memory.
    CC_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    ++ccDrawCallCount;
}

}  // namespace engine
