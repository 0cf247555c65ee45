// The duration layer shared by instant and interval actions.
#include "CCFiniteTimeAction.h"

namespace engine {

CCFiniteTimeAction::CCFiniteTimeAction() : m_fDuration(0.0f) {}

CCFiniteTimeAction::~CCFiniteTimeAction() = default;

CCFiniteTimeAction* CCFiniteTimeAction::reverse() {
    return nullptr;
}

}  // namespace engine
