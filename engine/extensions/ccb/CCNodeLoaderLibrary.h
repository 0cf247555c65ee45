// Maps the class names written in scene files to the loaders that make their nodes.
#pragma once

#include "CCObject.h"

#include <map>
#include <string>

namespace engine::extension {

class CCNodeLoader;

class CCNodeLoaderLibrary : public CCObject {
public:
    CCNodeLoaderLibrary() = default;
    // Releases every loader.
    ~CCNodeLoaderLibrary() override;

    // An empty library, autoreleased.
    static CCNodeLoaderLibrary* create();
    // A library holding a new loader for each engine node class, autoreleased.
    static CCNodeLoaderLibrary* createWithDefaultLoaders();

    void registerDefaultNodeLoaders();
    // Retains the loader and stores it under the class name. A name already registered keeps its
    // first loader, and the new one is neither stored nor retained.
    void registerNodeLoader(const char* pClassName, CCNodeLoader* pCCNodeLoader);
    // The loader registered under the exact class name, or null.
    CCNodeLoader* getNodeLoader(const char* pClassName) const;
    // Empties the library; with bRelease the loaders are released, otherwise their references are
    // left to the caller.
    void removeAllNodeLoaders(bool bRelease);

private:
    std::map<std::string, CCNodeLoader*> m_loaders;  // retained
};

}  // namespace engine::extension
