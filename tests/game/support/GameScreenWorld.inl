// Template part of GameScreenWorld.h.
#include "CCArray.h"
#include "CCNode.h"

namespace game_test {

template <typename T>
T* findNode(engine::CCNode* root) {
    if (!root) return nullptr;
    if (auto* found = dynamic_cast<T*>(root)) return found;
    if (engine::CCArray* children = root->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            if (T* found = findNode<T>(static_cast<engine::CCNode*>(children->objectAtIndex(i)))) return found;
        }
    }
    return nullptr;
}

}  // namespace game_test
