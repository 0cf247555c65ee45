// The component base: a name and an owner.
#include "CCComponent.h"

namespace engine {

// The owner starts null; only setOwner attaches the component to a node.
CCComponent::CCComponent() : m_pOwner(nullptr) {}

CCComponent::~CCComponent() = default;

// Init runs before autorelease, so a component whose init fails was never given to the pool and is
// deleted outright.
CCComponent* CCComponent::create() {
    auto* component = new CCComponent();
    if (component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

bool CCComponent::init() {
    return true;
}

void CCComponent::onEnter() {}

void CCComponent::onExit() {}

void CCComponent::setName(const char* pName) {
    // A null name becomes the empty string, because building a std::string from a null pointer is
    // undefined.
    m_strName = pName != nullptr ? pName : "";
}

void CCComponent::setOwner(CCNode* pOwner) {
    m_pOwner = pOwner;
}

}  // namespace engine
