// The board screen's still bottom (the background picture, the board's panel and its cell tiles)
// drawn once into a texture and, while none of it changes, shown from there with one unblended
// copy a frame. Those layers cover the screen more than twice over, blended and filtered, and on a
// software rasteriser they were half of every frame's pixel work.
//
// Every frame the node describes its subtree as bytes: each node's kind, visibility, transform and
// drawing order, each sprite's quad, texture, blending and program, each batch's quads (brought up
// to date first, as their own draw would), the projection, the viewport and the clear colour.
// The subtree is drawn as usual while that description differs from the last frame's (a board
// sliding in is drawn directly, not copied 30 times); once it holds still for a frame it is drawn
// into the texture, and from then on the texture is copied pixel for pixel until the description
// changes again. The copy gives the same pixels as drawing the nodes: they are drawn into the
// texture with the frame's own matrices and viewport over the frame's clear colour, upside down
// as the rasteriser draws into the window's own buffers (so that it rounds alike), and the copy
// samples each texel at its centre without blending.
//
// A subtree holding anything whose picture the description cannot vouch for (another node class,
// a grid effect, a program with time or random uniforms), or a frame drawn under a stencil,
// scissor or depth test, is simply drawn as usual. A texture's pixels are taken to stay as they
// were loaded, as the image textures of sprites and tile layers do (a texture is named in the
// description by its object and its GL name, not by its pixels).
#pragma once

#include "CCGL.h"
#include "CCNode.h"
#include "ccVertexTypes.h"

#include <vector>

namespace engine {
class CCGLProgram;
class CCTexture2D;
}  // namespace engine

class CachedBackdrop : public engine::CCNode {
public:
    // Autoreleased.
    static CachedBackdrop* create();
    ~CachedBackdrop() override;

    // On at start. Off, every backdrop draws its subtree each frame as any node does and lets its
    // texture go (for the benchmarks' comparison and the tests' reference pictures).
    static void setCaching(bool on);

    void visit() override;

    // What the last visit did.
    enum class Visit {
        Drawn,   // the subtree drawn as usual
        Filled,  // drawn into the texture, then copied
        Copied,  // the texture copied, nothing else drawn
    };
    Visit lastVisit() const { return m_lastVisit; }
    // Times the texture was drawn.
    unsigned int fills() const { return m_fills; }

private:
    CachedBackdrop() = default;

    // The frame's description into m_now; false when this frame must be drawn as usual.
    bool describeFrame();
    bool describe(engine::CCNode* node);
    // A draw's texture (its object and GL name), blending and program into the description.
    void putDrawing(engine::CCTexture2D* texture, const engine::ccBlendFunc& blend, engine::CCGLProgram* program);
    bool programIsStill(engine::CCGLProgram* program) const;
    // Draws the subtree into the texture (made or remade to the viewport's size); false when the
    // frame buffer cannot be made.
    bool fill();
    // Draws the texture over the viewport, texel for pixel.
    void copy();
    void dropTexture();

    std::vector<unsigned char> m_now;       // this frame's description
    std::vector<unsigned char> m_previous;  // the last frame's
    std::vector<unsigned char> m_cached;    // the one the texture shows
    // Owned GL names, 0 until the first fill: the texture the frames copy, the one the subtree is
    // drawn into (then copied into the first) and the frame buffer drawing into it.
    GLuint m_texture = 0;
    GLuint m_canvas = 0;
    GLuint m_framebuffer = 0;
    GLsizei m_textureWidth = 0, m_textureHeight = 0;
    GLint m_viewport[4] = {0, 0, 0, 0};        // this frame's
    engine::CCGLProgram* m_stillPrograms[2] = {nullptr, nullptr};  // weak: the shader cache's
    Visit m_lastVisit = Visit::Drawn;
    unsigned int m_fills = 0;
    bool m_failed = false;  // the frame buffer could not be made: drawn as usual from then on
};
