// A touch's positions, kept in view coordinates and converted to GL coordinates on request.
#include "CCTouch.h"

#include "CCDirector.h"

namespace engine {

CCTouch::CCTouch() : m_nId(0), m_startPointCaptured(false) {}

void CCTouch::setTouchInfo(int nId, float x, float y) {
    m_nId = nId;
    m_prevPoint = m_point;
    m_point.x = x;
    m_point.y = y;
    if (!m_startPointCaptured) {
        m_startPoint = m_point;
        m_startPointCaptured = true;
    }
}

CCPoint CCTouch::getLocation() const {
    return CCDirector::sharedDirector()->convertToGL(m_point);
}

CCPoint CCTouch::getPreviousLocation() const {
    return CCDirector::sharedDirector()->convertToGL(m_prevPoint);
}

CCPoint CCTouch::getStartLocation() const {
    return CCDirector::sharedDirector()->convertToGL(m_startPoint);
}

}  // namespace engine
