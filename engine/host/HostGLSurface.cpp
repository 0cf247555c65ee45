// Headless (EGL surfaceless + pbuffer) and windowed (SDL2) GL ES 2.0 surfaces.
#include "HostGLSurface.h"

#include "HostAllocator.h"
#include "HostChildProcess.h"
#include "HostFiles.h"
#include "HostGLExtensions.h"
#include "HostLog.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

// The address sanitizer's defaults for every program that opens a GL surface (a sanitizer build
// only; ASAN_OPTIONS still overrides them).
//
// intercept_tls_get_addr=0: the sanitizer records each thread's dynamic TLS blocks (those of
// modules loaded after start-up, here LLVM, which Mesa's software driver loads, and which the main
// thread uses whenever it compiles a shader) so that the leak check can scan them. To size a block
// it still guesses glibc 2.19's layout: a block that starts 16 bytes past a page boundary is taken
// to follow a {size, start} header. glibc 2.25 and later allocate the blocks with malloc, so what
// it reads there is the sanitizer's own chunk header: the "start" is the allocation's stack id (a
// small number for the main thread) and the "size" its packed flags. About one run in a few
// hundred LLVM's 24-byte block lands there, and the leak check at exit then scans from that small
// address and crashes in its tracer ("Tracer caught signal 11: addr=0x..." with the stack id as
// the address). Otherwise a block is recorded with size 0 and never scanned, and a block is an
// ordinary heap chunk reached from glibc's own table, so the leak check loses nothing without it.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_ADDRESS_SANITIZER 1  // clang's way of saying it (the fuzz build)
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ENGINE_ADDRESS_SANITIZER)
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

namespace engine::host {
namespace {

GLExtensions g_extensions;
bool g_extensionsLoaded = false;

void* eglEntryPoint(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// The modules loaded in the process, by path.
std::set<std::string> loadedModules() {
    std::set<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
            }
            return 0;
        },
        &paths);
    return paths;
}

// The GL and window libraries load the driver's modules when a display is opened and unload them
// when it is closed (a program that closes its surface or its window, or the libraries' own exit
// handlers). What the driver keeps for the life of the process, such as the table of the
// processor's caches that Mesa fills once where the processor reports them, is then reachable from
// nothing that is still mapped, and the leak check at exit reports it as the program's leak. The
// driver keeps no frame pointers, so that report's only frame is in the unloaded module: neither
// its module nor its function can be named, and no suppression can tell it from the program's own
// leak. A driver worker thread still running at exit would also run unmapped code. So every module
// that appeared since `before` (taken before the surface's first call into these libraries) stays
// loaded until the process ends, whichever driver, version or file layout the system has; the
// process ends soon after its surface closes anyway.
void keepModulesLoadedSince(const std::set<std::string>& before) {
    // Opened again only once the module list is no longer walked: RTLD_NODELETE pins a module
    // that is already loaded, and the handle is given back at once.
    for (const std::string& path : loadedModules()) {
        if (before.count(path) != 0) continue;
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) {
            dlclose(handle);
        }
    }
}

// The headless surface: a pbuffer on the surfaceless Mesa platform, so no display server is used.
class HeadlessSurface final : public HostGLSurface {
public:
    ~HeadlessSurface() override {
        if (display_ != EGL_NO_DISPLAY) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
            if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
            eglTerminate(display_);
        }
    }

    bool init(int width, int height) {
        const std::set<std::string> modulesBefore = loadedModules();
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        }
        if (display_ == EGL_NO_DISPLAY) {
            hostWarning("cannot open the surfaceless EGL display: is Mesa's EGL installed?");
            return false;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display_, &major, &minor)) {
            hostWarning("eglInitialize failed (0x%x)", eglGetError());
            display_ = EGL_NO_DISPLAY;
            return false;
        }
        keepModulesLoadedSince(modulesBefore);
        const EGLint configAttributes[] = {
            EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
            EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(display_, configAttributes, &config, 1, &count) || count == 0) {
            hostWarning("no EGL config with RGBA8, depth 24 and stencil 8 for a pbuffer");
            return false;
        }
        const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display_, config, surfaceAttributes);
        if (surface_ == EGL_NO_SURFACE) {
            hostWarning("cannot create a %dx%d pbuffer (0x%x)", width, height, eglGetError());
            return false;
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
        if (context_ == EGL_NO_CONTEXT) {
            hostWarning("cannot create an OpenGL ES 2.0 context (0x%x)", eglGetError());
            return false;
        }
        width_ = width;
        height_ = height;
        return makeCurrent();
    }

    bool isHeadless() const override { return true; }
    const char* contextPath() const override { return "EGL"; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool makeCurrent() override {
        if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
            hostWarning("eglMakeCurrent failed (0x%x)", eglGetError());
            return false;
        }
        loadGLExtensions(&eglEntryPoint);
        return true;
    }
    void swapBuffers() override {
        // A pbuffer has no back buffer to present; finishing keeps frame timing honest.
        glFinish();
    }
    void pollEvents(const std::function<void(const HostEvent&)>&) override {}

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    int width_ = 0;
    int height_ = 0;
};

// The windowed surface: an SDL2 window with an OpenGL ES 2.0 context.
class WindowSurface final : public HostGLSurface {
public:
    ~WindowSurface() override {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool init(const SurfaceOptions& options) {
        // On X11 the ES 2.0 context is made through GLX (its ES profile, GLX_EXT_create_context_es2_profile):
        // Mesa's EGL on X11 presents a software-rendered frame many times slower than its GLX does
        // (about 8 ms against 0.2 ms a frame at 640x960), with the same driver behind both, so the
        // same pictures. Where GLX has no ES profile SDL itself takes EGL; where the window or the
        // context cannot be made through GLX, EGL is tried once more below. SDL_OPENGL_ES_DRIVER=1
        // or SDL_VIDEO_X11_FORCE_EGL=1 in the environment still choose EGL (the environment wins
        // over a hint set here).
        const std::set<std::string> modulesBefore = loadedModules();
        SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "0");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            hostWarning("cannot open a window: %s", SDL_GetError());
            return false;
        }
        initialised_ = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        if (!createWindowAndContext(options, modulesBefore)) {
            if (eglDriverChosen()) return false;
            hostLog("trying the window's ES 2.0 context through EGL");
            SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
            if (!createWindowAndContext(options, modulesBefore)) return false;
        }
        // A context made through EGL is EGL's current one; one made through GLX leaves EGL none.
        driverPath_ = eglGetCurrentContext() != EGL_NO_CONTEXT ? "EGL" : "GLX";
        SDL_GL_GetDrawableSize(window_, &width_, &height_);
        HostGLSurface::setTitle(options.title);
        // Typed text is delivered only while a text field asks for it.
        SDL_StopTextInput();
        return makeCurrent();
    }

    bool isHeadless() const override { return false; }
    const char* contextPath() const override { return driverPath_; }
    void setTitle(const std::string& title) override {
        HostGLSurface::setTitle(title);
        SDL_SetWindowTitle(window_, title.c_str());
    }
    void setTextInputActive(bool active) override {
        HostGLSurface::setTextInputActive(active);
        if (active) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool makeCurrent() override {
        if (SDL_GL_MakeCurrent(window_, context_) != 0) {
            hostWarning("cannot make the window's context current: %s", SDL_GetError());
            return false;
        }
        // SDL asks the library that made the context (GLX or EGL) for the entry points.
        loadGLExtensions(&SDL_GL_GetProcAddress);
        return true;
    }
    void swapBuffers() override { SDL_GL_SwapWindow(window_); }

    bool queueMouseButton(bool pressed, float x, float y) override {
        SDL_Event e{};
        e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window_);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(x);
        e.button.y = static_cast<Sint32>(y);
        return SDL_PushEvent(&e) == 1;
    }
    bool queueMouseMotion(float x, float y) override {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window_);
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = static_cast<Sint32>(x);
        e.motion.y = static_cast<Sint32>(y);
        return SDL_PushEvent(&e) == 1;
    }
    bool queueCloseRequest() override {
        // What closing the last window makes SDL report.
        SDL_Event e{};
        e.type = SDL_QUIT;
        return SDL_PushEvent(&e) == 1;
    }

    void pollEvents(const std::function<void(const HostEvent&)>& handler) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            HostEvent out;
            switch (e.type) {
            case SDL_QUIT:
                out.type = HostEvent::Type::Quit;
                handler(out);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                out.type = e.type == SDL_MOUSEBUTTONDOWN ? HostEvent::Type::TouchBegan : HostEvent::Type::TouchEnded;
                mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
                // A press holds the mouse so that a release outside the window still ends the touch.
                SDL_CaptureMouse(mouseDown_ ? SDL_TRUE : SDL_FALSE);
                out.x = static_cast<float>(e.button.x);
                out.y = static_cast<float>(e.button.y);
                handler(out);
                break;
            case SDL_MOUSEMOTION:
                if (!mouseDown_) break;
                out.type = HostEvent::Type::TouchMoved;
                out.x = static_cast<float>(e.motion.x);
                out.y = static_cast<float>(e.motion.y);
                handler(out);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                out.type = e.type == SDL_FINGERDOWN   ? HostEvent::Type::TouchBegan
                           : e.type == SDL_FINGERUP   ? HostEvent::Type::TouchEnded
                                                      : HostEvent::Type::TouchMoved;
                out.touchId = fingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERUP);
                out.x = e.tfinger.x * static_cast<float>(width_);
                out.y = e.tfinger.y * static_cast<float>(height_);
                handler(out);
                break;
            }
            case SDL_TEXTINPUT:
                out.type = HostEvent::Type::TextInput;
                out.text = e.text.text;
                handler(out);
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_BACKSPACE && isTextInputActive()) {
                    out.type = HostEvent::Type::DeleteBackward;
                    handler(out);
                } else if ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                           isTextInputActive()) {
                    // The return key reaches the text field as a line break.
                    out.type = HostEvent::Type::TextInput;
                    out.text = "\n";
                    handler(out);
                } else if ((e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) && e.key.repeat == 0) {
                    out.type = HostEvent::Type::BackKey;
                    handler(out);
                }
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    out.type = HostEvent::Type::Minimized;
                    handler(out);
                } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    out.type = HostEvent::Type::Restored;
                    handler(out);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    if (mouseDown_) {
                        // A press interrupted by a lost focus is cancelled, not left hanging.
                        mouseDown_ = false;
                        SDL_CaptureMouse(SDL_FALSE);
                        HostEvent cancel;
                        cancel.type = HostEvent::Type::TouchCancelled;
                        handler(cancel);
                    }
                    out.type = HostEvent::Type::FocusLost;
                    handler(out);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    out.type = HostEvent::Type::FocusGained;
                    handler(out);
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    SDL_GL_GetDrawableSize(window_, &width_, &height_);
                    out.type = HostEvent::Type::Resized;
                    out.x = static_cast<float>(width_);
                    out.y = static_cast<float>(height_);
                    handler(out);
                }
                break;
            default:
                break;
            }
        }
    }

private:
    // The window and its context; on failure neither is left (the reason is logged). The modules
    // that the GL library loaded for them (its driver among them) stay loaded, a failed attempt's
    // too: see keepModulesLoadedSince.
    bool createWindowAndContext(const SurfaceOptions& options, const std::set<std::string>& modulesBefore) {
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options.width, options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        // An OpenGL window loads the GL library, which opens the display and its driver.
        keepModulesLoadedSince(modulesBefore);
        if (!window_) {
            hostWarning("cannot create a %dx%d window: %s", options.width, options.height, SDL_GetError());
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        keepModulesLoadedSince(modulesBefore);
        if (!context_) {
            hostWarning("cannot create an OpenGL ES 2.0 context: %s", SDL_GetError());
            // Destroying the window gives the GL library back: the next window loads one afresh,
            // under the driver hint then in force (the modules of this one stay mapped).
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        return true;
    }
    static bool eglDriverChosen() {
        return SDL_GetHintBoolean(SDL_HINT_OPENGL_ES_DRIVER, SDL_FALSE) ||
               SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE);
    }

    // SDL finger ids are large; touches are identified by small integers from 1 up (0 is the mouse).
    int fingerSlot(SDL_FingerID id, bool release) {
        auto it = fingers_.find(id);
        int slot;
        if (it == fingers_.end()) {
            slot = nextFinger_++;
            fingers_[id] = slot;
        } else {
            slot = it->second;
        }
        if (release) fingers_.erase(id);
        if (fingers_.empty()) nextFinger_ = 1;
        return slot;
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool initialised_ = false;
    const char* driverPath_ = "EGL";
    bool mouseDown_ = false;
    int width_ = 0;
    int height_ = 0;
    std::map<SDL_FingerID, int> fingers_;
    int nextFinger_ = 1;
};

}  // namespace

const GLExtensions& glExtensions() { return g_extensions; }

void loadGLExtensions(void* (*entryPoint)(const char*)) {
    if (g_extensionsLoaded) return;
    g_extensionsLoaded = true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    auto has = [extensions](const char* name) { return extensions && std::strstr(extensions, name) != nullptr; };
    if (has("GL_OES_vertex_array_object")) {
        g_extensions.genVertexArraysOES = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(entryPoint("glGenVertexArraysOES"));
        g_extensions.bindVertexArrayOES = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(entryPoint("glBindVertexArrayOES"));
        g_extensions.deleteVertexArraysOES =
            reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(entryPoint("glDeleteVertexArraysOES"));
        g_extensions.isVertexArrayOES = reinterpret_cast<PFNGLISVERTEXARRAYOESPROC>(entryPoint("glIsVertexArrayOES"));
    }
    if (has("GL_OES_mapbuffer")) {
        g_extensions.mapBufferOES = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(entryPoint("glMapBufferOES"));
        g_extensions.unmapBufferOES = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(entryPoint("glUnmapBufferOES"));
    }
}

bool HostGLSurface::headlessRequested() {
    const char* headless = std::getenv("ENGINE_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0) return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(display && *display) && !(wayland && *wayland);
}

std::unique_ptr<HostGLSurface> HostGLSurface::createHeadless(int width, int height) {
    // Before the driver's first frame allocates: every program that draws gets the settings under
    // which its first scene costs what later ones do (see HostAllocator.h for the opt-out).
    applyFrameAllocatorSettings();
    auto surface = std::make_unique<HeadlessSurface>();
    if (!surface->init(width, height)) return nullptr;
    return surface;
}

std::unique_ptr<HostGLSurface> HostGLSurface::createWindow(const SurfaceOptions& options) {
    applyFrameAllocatorSettings();
    auto surface = std::make_unique<WindowSurface>();
    if (!surface->init(options)) return nullptr;
    return surface;
}

std::unique_ptr<HostGLSurface> HostGLSurface::create(const SurfaceOptions& options) {
    if (options.forceHeadless || headlessRequested()) return createHeadless(options.width, options.height);
    auto window = createWindow(options);
    if (window) return window;
    hostWarning("falling back to the headless surface");
    return createHeadless(options.width, options.height);
}

bool showErrorMessageBox(const std::string& title, const std::string& text) {
    // SDL shows a simple message box before (and without) its video subsystem; without a display
    // it fails at once instead of waiting.
    if (HostGLSurface::headlessRequested()) return false;
    // Where a dialog program (zenity) is installed, SDL shows the box through it, started by fork
    // and exec: it is given the signals a program started from a shell has.
    const ChildProcess::LibraryStart defaultSignals;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

bool readFramebufferRGBA(int x, int y, int width, int height, unsigned char* out) {
    if (width <= 0 || height <= 0 || !out) return false;
    std::vector<unsigned char> rows(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (glGetError() != GL_NO_ERROR) return false;
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
        std::memcpy(out + row * stride, rows.data() + (height - 1 - row) * stride, stride);
    }
    return true;
}

namespace {

void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

}  // namespace

bool writeRGBAToPNG(const std::string& path, const unsigned char* rgba, int width, int height) {
    // Encoded in memory, then put in place as a new file: whatever stood at the path (a link to
    // a file elsewhere included) is replaced, never written through.
    std::vector<unsigned char> encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        hostWarning("cannot encode '%s' as PNG", path.c_str());
        return false;
    }
    png_set_write_fn(png, &encoded, &appendPngBytes, &flushNothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < height; ++row) {
        png_write_row(png, const_cast<png_bytep>(rgba + static_cast<size_t>(row) * width * 4));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return writeFileAtomically(path, encoded.data(), encoded.size());
}

bool writeFramebufferPNG(const std::string& path, int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    if (!readFramebufferRGBA(0, 0, width, height, pixels.data())) return false;
    return writeRGBAToPNG(path, pixels.data(), width, height);
}

}  // namespace engine::host
