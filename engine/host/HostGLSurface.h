// The host's GL surface: an OpenGL ES 2.0 context with RGBA8 colour, 24-bit depth and 8-bit
// stencil, either offscreen (EGL on Mesa's surfaceless platform, a pbuffer) or in an SDL2 window.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine::host {

// One input or window event from the host, in window pixels with a top-left origin.
struct HostEvent {
    enum class Type {
        Quit,
        TouchBegan,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        FocusLost,
        FocusGained,
        Resized,
        Minimized,
        Restored,
        TextInput,
        DeleteBackward,
        BackKey  // Escape, or a keyboard's back key: what a phone's back button does
    };
    Type type = Type::Quit;
    int touchId = 0;  // 0 for the mouse; SDL finger ids are mapped to small integers
    float x = 0.f;
    float y = 0.f;
    std::string text;  // TextInput: the UTF-8 text typed
};

struct SurfaceOptions {
    int width = 640;   // pixels
    int height = 960;  // pixels
    std::string title = "Engine";
    bool forceHeadless = false;  // otherwise ENGINE_HEADLESS=1 or a missing display decide
};

class HostGLSurface {
public:
    virtual ~HostGLSurface() = default;

    // Creates the surface that fits the environment: a window where there is a display and
    // ENGINE_HEADLESS is not set, an offscreen pbuffer otherwise. Null when no context can be made
    // (the reason is logged).
    static std::unique_ptr<HostGLSurface> create(const SurfaceOptions& options);
    static std::unique_ptr<HostGLSurface> createHeadless(int width, int height);
    static std::unique_ptr<HostGLSurface> createWindow(const SurfaceOptions& options);

    // True when ENGINE_HEADLESS=1 or no display is available.
    static bool headlessRequested();

    virtual bool isHeadless() const = 0;
    // The library that made the ES 2.0 context: "EGL" (offscreen, or a window where GLX cannot)
    // or "GLX" (a window on X11).
    virtual const char* contextPath() const { return "EGL"; }
    virtual int width() const = 0;  // pixels of the drawable
    virtual int height() const = 0;
    virtual bool makeCurrent() = 0;
    virtual void swapBuffers() = 0;
    // Delivers pending window events; an offscreen surface has none.
    virtual void pollEvents(const std::function<void(const HostEvent&)>& handler) = 0;
    // The window's title (nothing offscreen).
    virtual void setTitle(const std::string& title) { title_ = title; }
    const std::string& title() const { return title_; }
    // Starts or stops the delivery of typed text as TextInput events (nothing offscreen).
    virtual void setTextInputActive(bool active) { textInputActive_ = active; }
    bool isTextInputActive() const { return textInputActive_; }
    // Queues what the window system would send, so that it arrives through the window's own event
    // path at the next pollEvents: a left mouse button pressed or released at (x, y) in window
    // pixels, the mouse moved to (x, y) with the left button held (a drag), or the window's close
    // request. False offscreen, where no window sends events.
    virtual bool queueMouseButton(bool pressed, float x, float y) { return false; }
    virtual bool queueMouseMotion(float x, float y) { return false; }
    virtual bool queueCloseRequest() { return false; }

private:
    std::string title_;
    bool textInputActive_ = false;
};

// Shows an error in a message box on the desktop, for a program that stops before its window
// opens; false when no window system shows it (the caller has said it on the terminal too). While
// the box is shown, the signals the program ignores for itself have their default action (see
// ChildProcess::LibraryStart): a program about to stop has nothing left for them to keep.
bool showErrorMessageBox(const std::string& title, const std::string& text);

// Reads the current frame buffer (bottom-left origin in GL) and returns it top row first,
// RGBA8 non-premultiplied as stored.
bool readFramebufferRGBA(int x, int y, int width, int height, unsigned char* out);

// Writes the whole current frame buffer of the given size to a PNG file, top row first.
bool writeFramebufferPNG(const std::string& path, int width, int height);

// Writes RGBA8 rows (top row first) to a PNG file. The file is replaced as a whole (see
// writeFileAtomically): a symbolic link at the path is replaced by the file, never followed.
bool writeRGBAToPNG(const std::string& path, const unsigned char* rgba, int width, int height);

}  // namespace engine::host
