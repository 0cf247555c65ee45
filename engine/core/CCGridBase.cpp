// The grid-effect hooks of the drawing walk. The system ships no concrete effect, so the base
// class grabs and draws nothing itself; effects override the hooks.
#include "CCGridBase.h"

namespace engine {

CCGridBase::CCGridBase() : m_bActive(false) {}

CCGridBase::~CCGridBase() = default;

void CCGridBase::setActive(bool bActive) {
    m_bActive = bActive;
}

void CCGridBase::beforeDraw() {}

void CCGridBase::afterDraw(CCNode*) {}

void CCGridBase::blit() {}

}  // namespace engine
