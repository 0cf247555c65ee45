// An array of textured quads over one texture, kept in a vertex buffer with a 16-bit index buffer
// and a vertex array object, and drawn with one draw call. The vertex buffer is sized to the
// capacity and updated in place: only the range of quads written since the last draw is sent.
#pragma once

#include "CCGL.h"
#include "CCObject.h"
#include "ccVertexTypes.h"

namespace engine {

class CCTexture2D;

// Quads are indexed with unsigned 16-bit indices, four vertices each: 65536 / 4 quads at most.
constexpr unsigned int kCCTextureAtlasMaxQuads = 16384;

class CCTextureAtlas : public CCObject {
public:
    // A batch node's pass over its sprites that writes their quads straight into the array, begun
    // and ended by the atlas (beginQuadPass, endQuadPass). A sprite whose place is below `usable`
    // (in use and within the capacity, as at the pass's start) writes its quad there and widens
    // [first, end), instead of checking the bounds and widening the atlas's dirty range at every
    // quad; the end of the pass adds the range to the atlas's once. Places only come into use
    // during a pass, never leave it, and the array is not reallocated, so what the start saw stays
    // valid to the end.
    struct QuadPass {
        CCTextureAtlas* atlas;      // weak
        ccV3F_C4B_T2F_Quad* quads;  // the atlas's array
        unsigned int usable;        // places below this are in use and within the capacity
        unsigned int first;         // the places [first, end) written; first >= end when none
        unsigned int end;

        // Place `index` (below usable) was written.
        void wrote(unsigned int index) {
            first = index < first ? index : first;
            end = index + 1 > end ? index + 1 : end;
        }
    };

    CCTextureAtlas();
    // Stops listening, deletes the GL objects, frees the arrays and releases the texture.
    ~CCTextureAtlas() override;

    // An autoreleased atlas over the texture cache's texture of the file; null when the file does
    // not load or the capacity is refused.
    static CCTextureAtlas* create(const char* file, unsigned int capacity);
    // An autoreleased atlas over the texture; null when the capacity is refused.
    static CCTextureAtlas* createWithTexture(CCTexture2D* texture, unsigned int capacity);

    bool initWithFile(const char* file, unsigned int capacity);
    // Room for `capacity` quads, none in use; retains the texture and makes the GL buffers. False,
    // with an empty atlas, when the capacity passes kCCTextureAtlasMaxQuads or memory runs out.
    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);

    virtual unsigned int getTotalQuads();
    virtual unsigned int getCapacity();
    virtual CCTexture2D* getTexture();
    // Retains the new texture and releases the old one.
    virtual void setTexture(CCTexture2D* texture);
    // The quad array; marks the atlas dirty, since the caller may write into it.
    virtual ccV3F_C4B_T2F_Quad* getQuads();
    // The atlas takes the array over (it must hold capacity quads, allocated with malloc).
    virtual void setQuads(ccV3F_C4B_T2F_Quad* quads);

    // The two triangles of every quad: 4i, 4i+1, 4i+2 and 4i+3, 4i+2, 4i+1.
    void setupIndices();
    // Makes the vertex array object and the two buffers and fills them.
    void setupVBOandVAO();
    // Refills both buffers with every quad and index up to the capacity.
    void mapBuffers();
    // After the GL context was lost: new GL objects, and the quads uploaded again.
    void listenBackToForeground(CCObject* obj);

    // Copies the quad to place `index` (below the capacity); the total grows to cover it. A place
    // already in use is written inline: batch nodes call this for every sprite that moved.
    void updateQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index) {
        if (index < m_uTotalQuads && index < m_uCapacity) {
            m_pQuads[index] = *quad;
            markDirtyPlace(index);
        } else {
            updateQuadOutsideTotal(quad, index);
        }
    }
    // Moves the quads from `index` up one place and copies the quad there. Needs room for one more.
    void insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    // Moves the quads after `index` (below the total) down one place.
    void removeQuadAtIndex(unsigned int index);
    void removeAllQuads();
    // A new capacity; the total is cut to it. False when the capacity passes
    // kCCTextureAtlasMaxQuads or memory runs out: the atlas then keeps its quads and capacity.
    bool resizeCapacity(unsigned int newCapacity);
    void increaseTotalQuadsWith(unsigned int amount);

    // Every quad in use, with one draw call.
    void drawQuads();
    // `n` quads from `start`, with one draw call; first, when something wrote to the quads since
    // the last draw, the range written is sent to the vertex buffer.
    void drawNumberOfQuads(unsigned int n, unsigned int start);

    // Swaps the quads at two places (both below the capacity); only those two are sent again.
    void swapQuads(unsigned int first, unsigned int second);

    // A pass that writes quads in place (see QuadPass); nothing may resize the atlas or remove
    // quads before its end, which marks the places written to be sent at the next draw.
    QuadPass beginQuadPass() {
        return QuadPass{this, m_pQuads, m_uTotalQuads < m_uCapacity ? m_uTotalQuads : m_uCapacity, ~0u, 0};
    }
    void endQuadPass(const QuadPass& pass) { markDirty(pass.first, pass.end); }

    // 6 per quad of the capacity.
    const GLushort* getIndices() const { return m_pIndices; }
    bool isDirty() const { return m_bDirty; }
    // True: every quad is sent at the next draw; false: none is.
    void setDirty(bool dirty);
    // The places [first, end) written since the last draw (first == end when none), which the next
    // draw sends.
    unsigned int getDirtyFirst() const { return m_uDirtyFirst; }
    unsigned int getDirtyEnd() const { return m_uDirtyEnd; }

private:
    friend class CCSprite;

    // The quad at a place in use, marked to be sent at the next draw; null past the total. A
    // batched sprite writes its new corners here as it computes them, instead of copying through
    // updateQuad the quad it has just written (a copy that reads back stores still in flight
    // waits for them).
    ccV3F_C4B_T2F_Quad* quadToRewrite(unsigned int index) {
        if (index < m_uTotalQuads && index < m_uCapacity) {
            markDirtyPlace(index);
            return &m_pQuads[index];
        }
        return nullptr;
    }
    // Points the three vertex attributes at buffer 0 (the layout of ccV3F_C4B_T2F).
    void setAttributePointers();
    // Adds the places [first, end) to the range the next draw sends.
    void markDirty(unsigned int first, unsigned int end);
    // markDirty (index, index + 1).
    void markDirtyPlace(unsigned int index) {
        if (m_uDirtyFirst >= m_uDirtyEnd) {
            m_uDirtyFirst = index;
            m_uDirtyEnd = index + 1;
        } else {
            m_uDirtyFirst = index < m_uDirtyFirst ? index : m_uDirtyFirst;
            m_uDirtyEnd = index + 1 > m_uDirtyEnd ? index + 1 : m_uDirtyEnd;
        }
        m_bDirty = true;
    }
    // updateQuad at a place past the total (or a refused one past the capacity).
    void updateQuadOutsideTotal(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    // Sends the dirty range, within the quads in use or drawn (below drawnEnd), to the bound
    // vertex buffer, in place, and clears it.
    void uploadDirtyQuads(unsigned int drawnEnd);
    void freeArrays();

    GLushort* m_pIndices;        // owned (malloc): 6 per quad of the capacity
    GLuint m_uVAOname;           // 0 when GL has no vertex array objects
    GLuint m_pBuffersVBO[2];     // 0: quads, 1: indices
    bool m_bDirty;               // the vertex buffer must be updated before the next draw
    unsigned int m_uDirtyFirst;  // the places [first, end) the update sends
    unsigned int m_uDirtyEnd;
    unsigned int m_uTotalQuads;
    unsigned int m_uCapacity;
    CCTexture2D* m_pTexture;       // retained
    ccV3F_C4B_T2F_Quad* m_pQuads;  // owned (malloc): capacity quads
    bool m_bListening;             // registered for the come-to-foreground event
};

}  // namespace engine
