// A node's components and their per-frame update.
#include "CCComponentContainer.h"

#include "CCComponent.h"
#include "CCDictionary.h"
#include "CCNode.h"
#include "ccMacros.h"

#include <vector>

namespace engine {

CCComponentContainer::CCComponentContainer(CCNode* pOwner) : m_pComponents(nullptr), m_pOwner(pOwner) {}

CCComponentContainer::~CCComponentContainer() {
    CC_SAFE_RELEASE(m_pComponents);
}

CCComponent* CCComponentContainer::get(const char* pName) const {
    if (pName == nullptr || m_pComponents == nullptr) {
        return nullptr;
    }
    return static_cast<CCComponent*>(m_pComponents->objectForKey(std::string(pName)));
}

bool CCComponentContainer::add(CCComponent* pComponent) {
    CC_FAIL_IF(pComponent == nullptr, false, "cannot add a null component to node %p; pass one made by create",
               static_cast<void*>(m_pOwner));
    if (m_pComponents == nullptr) {
        m_pComponents = new CCDictionary();
    }
    // Scheduled whenever the container is empty, not only when the dictionary is made: removeAll
    // unschedules the update and keeps the dictionary, and a component added after it must run too.
    if (m_pComponents->count() == 0) {
        m_pOwner->scheduleUpdate();
    }
    if (m_pComponents->objectForKey(std::string(pComponent->getName())) != nullptr) {
        return false;
    }
    pComponent->setOwner(m_pOwner);
    m_pComponents->setObject(pComponent, std::string(pComponent->getName()));
    pComponent->onEnter();
    return true;
}

bool CCComponentContainer::remove(const char* pName) {
    CCComponent* component = get(pName);
    if (component == nullptr) {
        return false;
    }
    // The dictionary holds the only reference the container counts on; keep the component alive
    // through its onExit.
    component->retain();
    component->onExit();
    component->setOwner(nullptr);
    m_pComponents->removeObjectForKey(std::string(pName));
    component->release();
    return true;
}

void CCComponentContainer::removeAll() {
    if (m_pComponents == nullptr) {
        return;
    }
    // Always from the front: an onExit may remove other components of this container.
    for (CCDictElement* element = m_pComponents->firstElement(); element != nullptr;
         element = m_pComponents->firstElement()) {
        auto* component = static_cast<CCComponent*>(element->getObject());
        component->retain();
        m_pComponents->removeObjectForKey(std::string(element->getStrKey()));
        component->onExit();
        component->setOwner(nullptr);
        component->release();
    }
    m_pOwner->unscheduleUpdate();
}

void CCComponentContainer::visit(float dt) {
    if (m_pComponents == nullptr) {
        return;
    }
    // A retained snapshot: an update may remove components, its own included.
    std::vector<CCComponent*> components;
    components.reserve(m_pComponents->count());
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pComponents, element) {
        auto* component = static_cast<CCComponent*>(element->getObject());
        component->retain();
        components.push_back(component);
    }
    for (CCComponent* component : components) {
        // One removed by an earlier update this frame is no longer this node's.
        if (component->getOwner() == m_pOwner) {
            component->update(dt);
        }
        component->release();
    }
}

bool CCComponentContainer::isEmpty() const {
    return m_pComponents == nullptr || m_pComponents->count() == 0;
}

}  // namespace engine
