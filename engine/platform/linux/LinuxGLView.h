// The platform's GL view on this host: it presents the frames of a host GL surface (a window or an
// offscreen buffer) and turns the surface's touch events into the engine's touch reports, in
// pixels with the origin at the top left.
#pragma once

#include "HostGLSurface.h"

#include <functional>
#include <memory>

namespace engine {

class LinuxGLView {
public:
    // Owns the surface. The view becomes the shared one.
    explicit LinuxGLView(std::unique_ptr<host::HostGLSurface> surface);
    // Draws on a surface owned elsewhere (a test program's shared context).
    explicit LinuxGLView(host::HostGLSurface* surface);
    ~LinuxGLView();

    LinuxGLView(const LinuxGLView&) = delete;
    LinuxGLView& operator=(const LinuxGLView&) = delete;

    // The last view made that still exists; null when none does.
    static LinuxGLView* sharedEGLView();

    // The drawable in pixels.
    int getWidth() const;
    int getHeight() const;
    host::HostGLSurface* getSurface() { return m_pSurface; }

    void swapBuffers();
    // Delivers the surface's pending events: touches to the engine-side view, a close request to
    // the director's end.
    void pollEvents();
    // One event from the surface; window coordinates in pixels, origin top left. Touches are
    // offered to the touch interceptor first; window events (close, focus, minimise, typed text)
    // go to the window observer when there is one (a close request ends the director otherwise).
    void handleEvent(const host::HostEvent& event);

    // What is drawn over the game (alerts, panels) takes the touches it answers: true swallows.
    using TouchInterceptor = std::function<bool(const host::HostEvent& event)>;
    void setTouchInterceptor(TouchInterceptor interceptor) { m_touchInterceptor = std::move(interceptor); }
    using WindowObserver = std::function<void(const host::HostEvent& event)>;
    void setWindowObserver(WindowObserver observer) { m_windowObserver = std::move(observer); }

    // While shown, a touch that begins only closes the keyboard and the others are dropped.
    bool isKeyboardShown() const { return m_bKeyboardShown; }
    void setKeyboardShown(bool shown) { m_bKeyboardShown = shown; }

private:
    std::unique_ptr<host::HostGLSurface> m_ownedSurface;
    host::HostGLSurface* m_pSurface;  // weak when borrowed; otherwise m_ownedSurface's
    bool m_bKeyboardShown = false;
    TouchInterceptor m_touchInterceptor;
    WindowObserver m_windowObserver;
};

}  // namespace engine
