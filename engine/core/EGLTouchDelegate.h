// The receiver of the touch batches that the GL view makes from the platform's touch reports.
#pragma once

namespace engine {

class CCEvent;
class CCSet;

class EGLTouchDelegate {
public:
    // Each batch is a set of CCTouch objects; the event is always null.
    virtual void touchesBegan(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesMoved(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesEnded(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesCancelled(CCSet* touches, CCEvent* pEvent) = 0;

    virtual ~EGLTouchDelegate() = default;
};

}  // namespace engine
