// The platform-independent half of the GL view: the design resolution and its policies, viewport
// and scissor rectangles in points, and the turning of raw touch reports into CCTouch batches.
#pragma once

#include "CCGeometry.h"

namespace engine {

class EGLTouchDelegate;

enum ResolutionPolicy {
    // The whole design area fills the frame; the two axes scale independently.
    kResolutionExactFit = 0,
    // The frame is filled with one scale; the design area may be cut at two edges.
    kResolutionNoBorder = 1,
    // The whole design area shows with one scale; the frame may have borders.
    kResolutionShowAll = 2,
    // The design height is kept; the width follows the frame's aspect.
    kResolutionFixedHeight = 3,
    // The design width is kept; the height follows the frame's aspect.
    kResolutionFixedWidth = 4,
    kResolutionUnknown = 5,
};

// Simultaneous touches: a sixth finger is ignored.
constexpr int kCCMaxTouches = 5;

class CCEGLViewProtocol {
public:
    CCEGLViewProtocol();
    virtual ~CCEGLViewProtocol();

    // Supplied by the platform view.
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool bOpen) = 0;

    // The surface in pixels.
    virtual const CCSize& getFrameSize() const;
    // Sets the frame and makes the design resolution the same size.
    virtual void setFrameSize(float width, float height);
    virtual CCSize getVisibleSize() const;
    virtual CCPoint getVisibleOrigin() const;
    // Maps the frame to a width × height area of points under the policy; a zero width or height
    // changes nothing. The director's window size follows the (possibly adjusted) design size.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const CCSize& getDesignResolutionSize() const;
    // Not owned.
    virtual void setTouchDelegate(EGLTouchDelegate* pDelegate);
    // Rectangles in points, converted to pixels of the viewport and truncated toward zero.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // The current scissor box in points.
    virtual CCRect getScissorRect();
    virtual void setViewName(const char* pszViewName);
    const char* getViewName() const { return m_szViewName; }

    // Raw touch reports: the platform's touch ids and positions in frame pixels, origin top left.
    virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);

    // The drawn area in pixels.
    const CCRect& getViewPortRect() const { return m_obViewPortRect; }
    // Pixels per point.
    float getScaleX() const { return m_fScaleX; }
    float getScaleY() const { return m_fScaleY; }
    ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }

protected:
    EGLTouchDelegate* m_pDelegate;    // weak: the touch dispatcher, owned by the director
    CCSize m_obScreenSize;            // the frame, in pixels
    CCSize m_obDesignResolutionSize;  // in points
    CCRect m_obViewPortRect;          // in pixels, centred in the frame
    char m_szViewName[50];
    float m_fScaleX;
    float m_fScaleY;
    ResolutionPolicy m_eResolutionPolicy;
};

}  // namespace engine
