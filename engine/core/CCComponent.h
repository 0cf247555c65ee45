// A named behaviour attached to a node: told when it is added and removed, and updated every
// frame through the node while it is attached.
#pragma once

#include "CCObject.h"

#include <string>

namespace engine {

class CCNode;

class CCComponent : public CCObject {
public:
    CCComponent();
    ~CCComponent() override;

    // A new component with an empty name after init, autoreleased; null when init fails.
    static CCComponent* create();

    // The second construction phase of component classes; true here.
    virtual bool init();
    // Called when the component has been added to a node; nothing here.
    virtual void onEnter();
    // Called when the component is being removed from its node; nothing here.
    virtual void onExit();

    // The key the component is attached under; never null.
    const char* getName() const { return m_strName.c_str(); }
    // A null name is stored as the empty name.
    void setName(const char* pName);

    CCNode* getOwner() const { return m_pOwner; }
    void setOwner(CCNode* pOwner);

protected:
    CCNode* m_pOwner;  // weak: the node the component is attached to, null while detached
    std::string m_strName;
};

}  // namespace engine
