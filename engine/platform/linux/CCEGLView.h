// The engine's GL view on this host: the design resolution, touch slots and rectangles of the
// protocol, over the platform's GL view, which presents the frames.
#pragma once

#include "CCEGLViewProtocol.h"

namespace engine {

class CCEGLView : public CCEGLViewProtocol {
public:
    // Frame and design size: the platform view's size in pixels (zero without one).
    CCEGLView();
    ~CCEGLView() override;

    // Stops the frame driver, which ends the run loop.
    void end() override;
    // True while a platform GL view exists.
    bool isOpenGLReady() override;
    // Presents the frame just drawn.
    void swapBuffers() override;
    // This host has no on-screen keyboard: opening only marks it shown, so the next touch closes it.
    void setIMEKeyboardState(bool bOpen) override;

    // Pixels per point on both axes; always true.
    virtual bool setContentScaleFactor(float contentScaleFactor);

    // The one view, made on first use (after the platform view, whose size it takes).
    static CCEGLView* sharedOpenGLView();
};

}  // namespace engine
