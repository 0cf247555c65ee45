// Redirects drawing into a texture: a frame buffer whose colour attachment is the grid's texture,
// bound around a node's drawing and unbound afterwards.
#pragma once

#include "CCGL.h"
#include "CCObject.h"

namespace engine {

class CCTexture2D;

class CCGridGrabber : public CCObject {
public:
    CCGridGrabber();
    ~CCGridGrabber() override;

    // Makes the frame buffer and attaches the texture as its colour buffer; false when GL does
    // not accept the texture as a render target.
    bool grab(CCTexture2D* texture);

    // Binds the frame buffer and clears it to transparent black, remembering the frame buffer and
    // the clear colour that were current.
    void beforeRender(CCTexture2D* texture);
    // Binds the remembered frame buffer again and restores the clear colour.
    void afterRender(CCTexture2D* texture);

    GLuint getFBO() const { return m_uFBO; }

private:
    GLuint m_uFBO;  // owned GL name; 0 until grab
    GLint m_nOldFBO;
    GLfloat m_oldClearColor[4];
};

}  // namespace engine
