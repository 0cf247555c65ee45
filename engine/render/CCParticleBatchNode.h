// What a particle system needs of a batch that draws several systems from one texture atlas: the
// texture, the atlas its quads are written into, and a way to hide one quad of a dead particle.
#pragma once

namespace engine {

class CCTexture2D;
class CCTextureAtlas;

class CCParticleBatchNode {
public:
    virtual CCTexture2D* getTexture() = 0;
    virtual CCTextureAtlas* getTextureAtlas() = 0;
    // Sets x and y of the four corners of the atlas quad to 0 so that nothing is drawn there.
    virtual void disableParticle(unsigned int particleIndex) = 0;

protected:
    // Batches are destroyed through their node type, never through this interface.
    ~CCParticleBatchNode() = default;
};

}  // namespace engine
