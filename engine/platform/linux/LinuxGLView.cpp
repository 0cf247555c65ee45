// The host GL view: presenting and touch events.
#include "LinuxGLView.h"

#include "CCDevice.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "CustomUITextField.h"

namespace engine {
namespace {

// Each constructor sets this, so the view made last is the shared one; only that view's destructor
// clears it.
LinuxGLView* s_pSharedView = nullptr;  // weak: the view's owner deletes it

}  // namespace

LinuxGLView::LinuxGLView(std::unique_ptr<host::HostGLSurface> surface)
    : m_ownedSurface(std::move(surface)), m_pSurface(m_ownedSurface.get()) {
    s_pSharedView = this;
}

LinuxGLView::LinuxGLView(host::HostGLSurface* surface) : m_pSurface(surface) {
    s_pSharedView = this;
}

LinuxGLView::~LinuxGLView() {
    if (s_pSharedView == this) {
        s_pSharedView = nullptr;
    }
}

LinuxGLView* LinuxGLView::sharedEGLView() {
    return s_pSharedView;
}

int LinuxGLView::getWidth() const {
    return m_pSurface != nullptr ? m_pSurface->width() : 0;
}

int LinuxGLView::getHeight() const {
    return m_pSurface != nullptr ? m_pSurface->height() : 0;
}

void LinuxGLView::swapBuffers() {
    if (m_pSurface != nullptr) {
        m_pSurface->swapBuffers();
    }
}

void LinuxGLView::pollEvents() {
    if (m_pSurface != nullptr) {
        m_pSurface->pollEvents([this](const host::HostEvent& event) { handleEvent(event); });
    }
}

void LinuxGLView::handleEvent(const host::HostEvent& event) {
    using Type = host::HostEvent::Type;
    const bool isTouch = event.type == Type::TouchBegan || event.type == Type::TouchMoved ||
                         event.type == Type::TouchEnded || event.type == Type::TouchCancelled;
    if (!isTouch) {
        // While an observer is set it gets every non-touch event, including Quit, and the director
        // is not ended here.
        if (m_windowObserver) {
            m_windowObserver(event);
        } else if (event.type == Type::Quit) {
            CCDirector::sharedDirector()->end();
        }
        return;
    }
    // A touch swallowed here never reaches the keyboard check or the game.
    if (m_touchInterceptor && m_touchInterceptor(event)) {
        return;
    }
    if (m_bKeyboardShown) {
        // A touch while the keyboard is shown only closes it: the text field that has it resigns.
        if (event.type == Type::TouchBegan) {
            CustomUITextField* field = CustomUITextField::firstResponder();
            // When no field holds the keyboard or its delegate refuses, the flag is cleared here
            // so later touches reach the game; a successful resign clears it through the field's
            // own keyboard handling.
            if (field == nullptr || !field->resignFirstResponder()) {
                m_bKeyboardShown = false;
            }
        }
        return;
    }

    // The location in the view, in points, times the screen's scale: pixels of the frame.
    const float scale = CCDevice::getProfile().scale;
    // With a zero-width surface the factor is 1, so window pixels are taken as points.
    const float pointsPerWindowPixel = getWidth() > 0 ? CCDevice::getProfile().widthInPoints / getWidth() : 1.0f;
    // Each host event carries one touch, so the engine gets arrays of length one.
    int ids[1] = {event.touchId};
    float xs[1] = {event.x * pointsPerWindowPixel * scale};
    float ys[1] = {event.y * pointsPerWindowPixel * scale};

    CCEGLView* view = CCEGLView::sharedOpenGLView();
    switch (event.type) {
        case Type::TouchBegan:
            view->handleTouchesBegin(1, ids, xs, ys);
            break;
        case Type::TouchMoved:
            view->handleTouchesMove(1, ids, xs, ys);
            break;
        case Type::TouchEnded:
            view->handleTouchesEnd(1, ids, xs, ys);
            break;
        // After the touch check above, only TouchCancelled reaches this branch.
        default:
            view->handleTouchesCancel(1, ids, xs, ys);
            break;
    }
}

}  // namespace engine
