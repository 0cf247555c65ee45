// The engine-side GL view over the platform view.
#include "CCEGLView.h"

#include "CCDirectorCaller.h"
#include "LinuxGLView.h"

namespace engine {

CCEGLView::CCEGLView() {
    LinuxGLView* view = LinuxGLView::sharedEGLView();
    if (view != nullptr) {
        // The size is taken once, when the view is made; a platform view created later does not
        // change it.
        setFrameSize(static_cast<float>(view->getWidth()), static_cast<float>(view->getHeight()));
    }
}

CCEGLView::~CCEGLView() = default;

void CCEGLView::end() {
    // Once the driver is deleted, isLooping is false and both frame loops stop.
    CCDirectorCaller::destroy();
}

bool CCEGLView::isOpenGLReady() {
    return LinuxGLView::sharedEGLView() != nullptr;
}

void CCEGLView::swapBuffers() {
    if (LinuxGLView* view = LinuxGLView::sharedEGLView()) {
        view->swapBuffers();
    }
}

void CCEGLView::setIMEKeyboardState(bool bOpen) {
    if (LinuxGLView* view = LinuxGLView::sharedEGLView()) {
        // Without a platform view the request is dropped.
        view->setKeyboardShown(bOpen);
    }
}

bool CCEGLView::setContentScaleFactor(float contentScaleFactor) {
    // The same factor is used for both axes; nothing is checked or refused.
    m_fScaleX = m_fScaleY = contentScaleFactor;
    return true;
}

CCEGLView* CCEGLView::sharedOpenGLView() {
    // Built on the first call, so its constructor reads the platform view's size at that moment.
    static CCEGLView instance;
    return &instance;
}

}  // namespace engine
