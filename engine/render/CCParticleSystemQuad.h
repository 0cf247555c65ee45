// The particle system the program creates: every live particle is a textured, coloured, turned
// square in a client-side quad array, uploaded to one vertex buffer per update and drawn with one
// indexed draw call.
#pragma once

#include "CCGL.h"
#include "CCParticleSystem.h"
#include "ccVertexTypes.h"

namespace engine {

// The 16-bit index pattern reaches 4 x 16383 + 3 at most.
constexpr unsigned int kCCParticleQuadMaxParticles = 16384;

class CCParticleSystemQuad : public CCParticleSystem {
public:
    CCParticleSystemQuad();
    ~CCParticleSystemQuad() override;

    // A system of 150 particles with every parameter zero, autoreleased; null when
    // initialisation fails.
    static CCParticleSystemQuad* create();
    // A system read from a definition file, autoreleased; null when it cannot be read.
    static CCParticleSystemQuad* createWithFile(const char* plistFile);

    // Binds the texture and the vertex array object and draws the particles of the last update;
    // nothing without a texture.
    void draw() override;
    void setBatchNode(CCParticleBatchNode* batchNode) override;
    // Growing reallocates the pool and the quads (their texture coordinates are lost); either
    // way the system restarts.
    void setTotalParticles(unsigned int total) override;
    // The whole texture; null clears the texture and leaves the texture coordinates.
    void setTexture(CCTexture2D* texture) override;
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
    void updateQuadWithParticle(ccParticle* particle, const CCPoint& newPosition) override;
    void postStep() override;

    // Sets the texture (when it is a different GL texture) and the texture coordinates of every
    // quad from a rectangle in points.
    void setTextureWithRect(CCTexture2D* texture, const CCRect& rect);
    void initTexCoordsWithRect(const CCRect& rect);

    ccV3F_C4B_T2F_Quad* getQuads() { return m_pQuads; }
    GLushort* getIndices() { return m_pIndices; }
    GLuint getVAOName() const { return m_uVAOname; }
    GLuint getVertexBuffer() const { return m_pBuffersVBO[0]; }

private:
    bool allocateBuffers();
    void freeBuffers();
    void fillIndices();
    void setupBuffers();
    void deleteBuffers();
    void onComeToForeground(CCObject* sender);

    ccV3F_C4B_T2F_Quad* m_pQuads;  // owned: malloc'd, one per particle record
    GLushort* m_pIndices;          // owned: malloc'd, six per particle record
    GLuint m_uVAOname;
    GLuint m_pBuffersVBO[2];  // vertex buffer, index buffer
};

}  // namespace engine
