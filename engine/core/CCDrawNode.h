// A node that keeps a growing list of coloured triangles (filled polygons with a soft or bordered
// edge) and draws them all in one call through a vertex array object.
#pragma once

#include "CCGL.h"
#include "CCNode.h"
#include "ccColorTypes.h"
#include "ccVertexTypes.h"

namespace engine {

class CCDrawNode : public CCNode {
public:
    CCDrawNode();
    ~CCDrawNode() override;

    // New node with its GL buffers made, autoreleased; NULL when init fails.
    static CCDrawNode* create();

    bool init() override;
    void draw() override;

    // Appends 9 x count - 6 vertices: a fan of count - 2 fill triangles, then two triangles per
    // edge for the border (or, without a border, a half-unit fringe in the fill colour). Fewer than
    // two points draw nothing.
    void drawPolygon(const CCPoint* verts, unsigned int count, const ccColor4F& fillColor, float borderWidth,
                     const ccColor4F& borderColor);

    // Uploads the buffer when it changed and draws every triangle in one call.
    void render();

    // Makes room for `count` more vertices: the capacity grows by itself or by the request,
    // whichever is larger.
    void ensureCapacity(unsigned int count);

    unsigned int getBufferCapacity() const { return m_uBufferCapacity; }
    int getBufferCount() const { return m_nBufferCount; }
    const ccV2F_C4B_T2F* getBuffer() const { return m_pBuffer; }
    bool isDirty() const { return m_bDirty; }

    const ccBlendFunc& getBlendFunc() const { return m_sBlendFunc; }
    void setBlendFunc(const ccBlendFunc& blendFunc) { m_sBlendFunc = blendFunc; }

private:
    GLuint m_uVao;                   // owned GL name; 0 where GL has no vertex array objects
    GLuint m_uVbo;                   // owned GL name
    unsigned int m_uBufferCapacity;  // vertices allocated in m_pBuffer
    int m_nBufferCount;              // vertices used
    ccV2F_C4B_T2F* m_pBuffer;        // owned, malloc'd: three vertices per triangle
    ccBlendFunc m_sBlendFunc;
    bool m_bDirty;  // m_pBuffer changed since the last upload
};

}  // namespace engine
