// What the engine's node loaders do with each property name, and which node properties a
// timeline can animate: the one list the lint mode checks scene files against. It follows the
// loaders' handlers; the value codings themselves come from the shared property-type table.
#pragma once

#include <set>
#include <string>
#include <vector>

class LoaderPropertyTable {
public:
    // What a loader does with a property of a given name and type.
    enum class Handling {
        Applied,    // a handler sets it on the node
        Ignored,    // a handler accepts it and changes nothing
        Custom,     // kept as a custom property (Integer, Float, Bool and String names)
        Unexpected  // logged as an unexpected property and dropped
    };

    struct Entry {
        std::string name;
        int type;
        Handling handling;  // Applied or Ignored
    };

    // Class names registered as game layers: loaded like "CCLayer", and their nodes receive
    // members, callbacks, custom properties and the loaded notification.
    explicit LoaderPropertyTable(std::set<std::string> layerClasses = {});

    // True for the engine's default class names and the registered layer classes.
    bool hasLoader(const std::string& className) const;
    // True for the registered layer classes, whose nodes implement the binding interfaces.
    bool isLayerClass(const std::string& className) const;
    // The loader's class name for messages ("CCSpriteLoader"), or "" for an unknown class.
    std::string loaderName(const std::string& className) const;

    // The class names the default loader library registers.
    static std::vector<std::string> engineClasses();
    // Every name the class's loaders handle, its own loader's first, then each base's.
    std::vector<Entry> entries(const std::string& className) const;

    Handling handling(const std::string& className, const std::string& propertyName, int type) const;
    // The type the class's loaders handle under this name, or -1 when none does.
    int handledType(const std::string& className, const std::string& propertyName) const;

    // The property type a timeline track of this name must have, or -1 when the timeline
    // manager cannot animate the name.
    static int animatedType(const std::string& propertyName);
    // True for the property types whose parse records a base value for animated names.
    static bool recordsBaseValue(int type);

private:
    std::set<std::string> layerClasses_;
};
