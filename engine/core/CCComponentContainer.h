// The components of one node, by name, in the order they were added. Adding a component to an
// empty container schedules the node's update, which runs the components every frame.
#pragma once

namespace engine {

class CCComponent;
class CCDictionary;
class CCNode;

class CCComponentContainer {
public:
    // No dictionary until the first add.
    explicit CCComponentContainer(CCNode* pOwner);
    // Releases the components without calling their onExit.
    virtual ~CCComponentContainer();

    // The component attached under the whole name, or null (also for a null name).
    virtual CCComponent* get(const char* pName) const;
    // Attaches the component under its name, makes the node its owner and calls its onEnter.
    // False when a component already has that name, or for a null component (logged). Adding to
    // an empty container schedules the owner's update.
    virtual bool add(CCComponent* pComponent);
    // Calls the component's onExit, detaches and releases it; false when nothing has that name.
    // The owner's update stays scheduled.
    virtual bool remove(const char* pName);
    // Removes every component in the order they were added, then unschedules the owner's update
    // (the node's own scheduling included).
    virtual void removeAll();
    // One frame: every component's update, in the order they were added.
    virtual void visit(float dt);

    // True when no component is attached.
    bool isEmpty() const;

    CCComponentContainer(const CCComponentContainer&) = delete;
    CCComponentContainer& operator=(const CCComponentContainer&) = delete;

private:
    CCDictionary* m_pComponents;  // retained; name -> component, each retained by the dictionary
    CCNode* m_pOwner;             // weak: the node owns this container
};

}  // namespace engine
