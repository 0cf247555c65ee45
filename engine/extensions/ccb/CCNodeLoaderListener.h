// Told when a node and all of its children have been read from a scene file.
#pragma once

namespace engine {
class CCNode;
}

namespace engine::extension {

class CCNodeLoader;

class CCNodeLoaderListener {
public:
    virtual ~CCNodeLoaderListener() {}

    virtual void onNodeLoaded(CCNode* pNode, CCNodeLoader* pNodeLoader) = 0;
};

}  // namespace engine::extension
