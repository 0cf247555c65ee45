// The engine loaders' property names, loader by loader, with each loader's base so that a
// class inherits the names of every loader beneath it.
#include "LoaderPropertyTable.h"

#include "CCBPropertyTypes.h"

#include <cstring>

using engine::extension::CCBPropertyType;

namespace {

using H = LoaderPropertyTable::Handling;

// One property a loader reads: its name, the type it expects, and whether the loader applies it or
// ignores it.
struct NameEntry {
    const char* name;
    CCBPropertyType type;
    H handling;
};

// One loader: the names it handles itself, plus a link to the loader that handles everything else.
struct LoaderEntry {
    const char* loader;
    const char* base;       // the loader this one falls back to; null for the node loader
    const char* className;  // registered under this name by the default library; null when abstract
    const NameEntry* names;
    size_t count;
};

// Short aliases that keep the tables below narrow.
constexpr H A = H::Applied;
constexpr H X = H::Ignored;

// Every chain of bases in kLoaders ends at CCNodeLoader, so these names apply to every class.
const NameEntry kNode[] = {
    {"position", CCBPropertyType::Position, A}, {"contentSize", CCBPropertyType::Size, A},
    {"anchorPoint", CCBPropertyType::Point, A}, {"scale", CCBPropertyType::Scale, A},
    {"rotation", CCBPropertyType::Degrees, A},  {"rotationX", CCBPropertyType::Degrees, A},
    {"rotationY", CCBPropertyType::Degrees, A}, {"tag", CCBPropertyType::Integer, A},
    {"visible", CCBPropertyType::Bool, A},      {"ignoreAnchorPointForPosition", CCBPropertyType::Bool, A},
    {"skew", CCBPropertyType::FloatXY, A},
};

// The mouse and keyboard flags are known names but are marked Ignored, so they do not fall through
// to the Custom or Unexpected outcome.
const NameEntry kLayer[] = {
    {"isTouchEnabled", CCBPropertyType::Bool, A},
    {"isAccelerometerEnabled", CCBPropertyType::Bool, A},
    {"isMouseEnabled", CCBPropertyType::Bool, X},
    {"isKeyboardEnabled", CCBPropertyType::Bool, X},
};

const NameEntry kLayerColor[] = {
    {"color", CCBPropertyType::Color3, A},
    {"opacity", CCBPropertyType::Byte, A},
    {"blendFunc", CCBPropertyType::BlendFunc, A},
};

// A gradient layer's names come before those of CCLayerLoader, its base, and it lists its own
// blendFunc.
const NameEntry kLayerGradient[] = {
    {"startColor", CCBPropertyType::Color3, A}, {"endColor", CCBPropertyType::Color3, A},
    {"startOpacity", CCBPropertyType::Byte, A}, {"endOpacity", CCBPropertyType::Byte, A},
    {"vector", CCBPropertyType::Point, A},      {"blendFunc", CCBPropertyType::BlendFunc, A},
};

const NameEntry kSprite[] = {
    {"displayFrame", CCBPropertyType::SpriteFrame, A},
    {"flip", CCBPropertyType::Flip, A},
    {"color", CCBPropertyType::Color3, A},
    {"opacity", CCBPropertyType::Byte, A},
    {"blendFunc", CCBPropertyType::BlendFunc, A},
};

const NameEntry kLabelBMFont[] = {
    {"fntFile", CCBPropertyType::FontFile, A},    {"string", CCBPropertyType::Text, A},
    {"color", CCBPropertyType::Color3, A},        {"opacity", CCBPropertyType::Byte, A},
    {"blendFunc", CCBPropertyType::BlendFunc, A},
};

const NameEntry kLabelTTF[] = {
    {"fontName", CCBPropertyType::FontName, A},
    {"fontSize", CCBPropertyType::ScaledFloat, A},
    {"string", CCBPropertyType::Text, A},
    {"horizontalAlignment", CCBPropertyType::IntegerChoice, A},
    {"verticalAlignment", CCBPropertyType::IntegerChoice, A},
    {"dimensions", CCBPropertyType::Size, A},
    {"color", CCBPropertyType::Color3, A},
    {"opacity", CCBPropertyType::Byte, A},
    {"blendFunc", CCBPropertyType::BlendFunc, A},
};

// The lookups search a class's own loader before its bases. This entry's contentSize (Size,
// Ignored) therefore hides the node's contentSize (Size, Applied) for scale-9 sprites.
const NameEntry kScale9Sprite[] = {
    {"spriteFrame", CCBPropertyType::SpriteFrame, A},
    {"preferedSize", CCBPropertyType::Size, A},
    // The preferred size sets the content size; the one written beside it changes nothing.
    {"contentSize", CCBPropertyType::Size, X},
    {"insetLeft", CCBPropertyType::Float, A},
    {"insetTop", CCBPropertyType::Float, A},
    {"insetRight", CCBPropertyType::Float, A},
    {"insetBottom", CCBPropertyType::Float, A},
    {"color", CCBPropertyType::Color3, A},
    {"opacity", CCBPropertyType::Byte, A},
    {"blendFunc", CCBPropertyType::BlendFunc, X},
};

// scale appears here as a Float. handling matches on name and type, so a Float scale finds this
// entry while a Scale-typed scale falls through to the node's entry.
const NameEntry kScrollView[] = {
    {"container", CCBPropertyType::SceneFile, A},
    {"contentSize", CCBPropertyType::Size, A},
    {"direction", CCBPropertyType::IntegerChoice, A},
    {"clipsToBounds", CCBPropertyType::Bool, A},
    {"bounces", CCBPropertyType::Bool, A},
    {"scale", CCBPropertyType::Float, A},
};

const NameEntry kBFile[] = {
    {"ccbFile", CCBPropertyType::SceneFile, A},
};

// No class is registered for this loader. Its names reach classes only through
// CCMenuItemImageLoader, which uses it as a base.
const NameEntry kMenuItem[] = {
    {"block", CCBPropertyType::MenuCallback, A},
    {"isEnabled", CCBPropertyType::Bool, A},
};

const NameEntry kMenuItemImage[] = {
    {"normalSpriteFrame", CCBPropertyType::SpriteFrame, A},
    {"selectedSpriteFrame", CCBPropertyType::SpriteFrame, A},
    {"disabledSpriteFrame", CCBPropertyType::SpriteFrame, A},
};

const NameEntry kControl[] = {
    {"enabled", CCBPropertyType::Bool, A},
    {"selected", CCBPropertyType::Bool, A},
    {"ccControl", CCBPropertyType::ControlCallback, A},
};

// The per-state names end in "|1" (normal), "|2" (highlighted) or "|3" (disabled).
const NameEntry kControlButton[] = {
    {"zoomOnTouchDown", CCBPropertyType::Bool, A},
    {"title|1", CCBPropertyType::String, A},
    {"title|2", CCBPropertyType::String, A},
    {"title|3", CCBPropertyType::String, A},
    {"titleTTF|1", CCBPropertyType::FontName, A},
    {"titleTTF|2", CCBPropertyType::FontName, A},
    {"titleTTF|3", CCBPropertyType::FontName, A},
    {"titleTTFSize|1", CCBPropertyType::ScaledFloat, A},
    {"titleTTFSize|2", CCBPropertyType::ScaledFloat, A},
    {"titleTTFSize|3", CCBPropertyType::ScaledFloat, A},
    {"titleColor|1", CCBPropertyType::Color3, A},
    {"titleColor|2", CCBPropertyType::Color3, A},
    {"titleColor|3", CCBPropertyType::Color3, A},
    {"backgroundSpriteFrame|1", CCBPropertyType::SpriteFrame, A},
    {"backgroundSpriteFrame|2", CCBPropertyType::SpriteFrame, A},
    {"backgroundSpriteFrame|3", CCBPropertyType::SpriteFrame, A},
    {"labelAnchorPoint", CCBPropertyType::Point, A},
    {"preferedSize", CCBPropertyType::Size, A},
};

// Particle systems take their colours as Color4Variance and most sizes, angles and speeds as
// FloatVariance. A same-named value of a plainer type therefore does not match these entries.
const NameEntry kParticleSystemQuad[] = {
    {"emitterMode", CCBPropertyType::IntegerChoice, A},
    {"posVar", CCBPropertyType::Point, A},
    {"gravity", CCBPropertyType::Point, A},
    {"emissionRate", CCBPropertyType::Float, A},
    {"duration", CCBPropertyType::Float, A},
    {"totalParticles", CCBPropertyType::Integer, A},
    {"life", CCBPropertyType::FloatVariance, A},
    {"startSize", CCBPropertyType::FloatVariance, A},
    {"endSize", CCBPropertyType::FloatVariance, A},
    {"startSpin", CCBPropertyType::FloatVariance, A},
    {"endSpin", CCBPropertyType::FloatVariance, A},
    {"angle", CCBPropertyType::FloatVariance, A},
    {"speed", CCBPropertyType::FloatVariance, A},
    {"tangentialAccel", CCBPropertyType::FloatVariance, A},
    {"radialAccel", CCBPropertyType::FloatVariance, A},
    {"startRadius", CCBPropertyType::FloatVariance, A},
    {"endRadius", CCBPropertyType::FloatVariance, A},
    {"rotatePerSecond", CCBPropertyType::FloatVariance, A},
    {"startColor", CCBPropertyType::Color4Variance, A},
    {"endColor", CCBPropertyType::Color4Variance, A},
    {"blendFunc", CCBPropertyType::BlendFunc, A},
    {"texture", CCBPropertyType::Texture, A},
};

// Expands to an array and its element count, filling the names and count fields. It works only on
// a real array, not on a pointer.
#define LOADER_NAMES(array) array, sizeof(array) / sizeof((array)[0])

// There are 16 loaders. CCMenuLoader has no names of its own: its loop does nothing and the lookup
// passes straight to CCLayerLoader. The two loaders without a class name can only be reached as
// bases.
const LoaderEntry kLoaders[] = {
    {"CCNodeLoader", nullptr, "CCNode", LOADER_NAMES(kNode)},
    {"CCLayerLoader", "CCNodeLoader", "CCLayer", LOADER_NAMES(kLayer)},
    {"CCLayerColorLoader", "CCLayerLoader", "CCLayerColor", LOADER_NAMES(kLayerColor)},
    {"CCLayerGradientLoader", "CCLayerLoader", "CCLayerGradient", LOADER_NAMES(kLayerGradient)},
    {"CCMenuLoader", "CCLayerLoader", "CCMenu", nullptr, 0},
    {"CCSpriteLoader", "CCNodeLoader", "CCSprite", LOADER_NAMES(kSprite)},
    {"CCLabelBMFontLoader", "CCNodeLoader", "CCLabelBMFont", LOADER_NAMES(kLabelBMFont)},
    {"CCLabelTTFLoader", "CCNodeLoader", "CCLabelTTF", LOADER_NAMES(kLabelTTF)},
    {"CCScale9SpriteLoader", "CCNodeLoader", "CCScale9Sprite", LOADER_NAMES(kScale9Sprite)},
    {"CCScrollViewLoader", "CCNodeLoader", "CCScrollView", LOADER_NAMES(kScrollView)},
    {"CCBFileLoader", "CCNodeLoader", "CCBFile", LOADER_NAMES(kBFile)},
    {"CCMenuItemLoader", "CCNodeLoader", nullptr, LOADER_NAMES(kMenuItem)},
    {"CCMenuItemImageLoader", "CCMenuItemLoader", "CCMenuItemImage", LOADER_NAMES(kMenuItemImage)},
    {"CCControlLoader", "CCNodeLoader", nullptr, LOADER_NAMES(kControl)},
    {"CCControlButtonLoader", "CCControlLoader", "CCControlButton", LOADER_NAMES(kControlButton)},
    {"CCParticleSystemQuadLoader", "CCNodeLoader", "CCParticleSystemQuad", LOADER_NAMES(kParticleSystemQuad)},
};

#undef LOADER_NAMES

// A linear search by loader name that returns null for a name not in the table. A walk through the
// bases ends at that point.
const LoaderEntry* loaderNamed(const char* loader) {
    for (const LoaderEntry& entry : kLoaders) {
        if (std::strcmp(entry.loader, loader) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

// Skips the loaders that have no class, so a class name can only find a loader that registers it.
const LoaderEntry* loaderForEngineClass(const std::string& className) {
    for (const LoaderEntry& entry : kLoaders) {
        if (entry.className != nullptr && className == entry.className) {
            return &entry;
        }
    }
    return nullptr;
}

// The timeline manager animates these names, each with the one type it reads keyframes as.
struct AnimatedEntry {
    const char* name;
    CCBPropertyType type;
};

// Each name here has exactly one keyframe type, whatever class is being animated.
const AnimatedEntry kAnimated[] = {
    {"position", CCBPropertyType::Position}, {"scale", CCBPropertyType::Scale},
    {"skew", CCBPropertyType::FloatXY},      {"rotation", CCBPropertyType::Degrees},
    {"rotationX", CCBPropertyType::Degrees}, {"rotationY", CCBPropertyType::Degrees},
    {"opacity", CCBPropertyType::Byte},      {"color", CCBPropertyType::Color3},
    {"visible", CCBPropertyType::Bool},      {"displayFrame", CCBPropertyType::SpriteFrame},
};

}  // namespace

// Keeps the classes that are to be loaded through a loader of their own built on CCLayerLoader.
LoaderPropertyTable::LoaderPropertyTable(std::set<std::string> layerClasses) : layerClasses_(std::move(layerClasses)) {}

// A class has a loader if the engine registers it or if it was given as a layer class.
bool LoaderPropertyTable::hasLoader(const std::string& className) const {
    return loaderForEngineClass(className) != nullptr || isLayerClass(className);
}

bool LoaderPropertyTable::isLayerClass(const std::string& className) const {
    return layerClasses_.count(className) != 0;
}

// A layer class gets a loader name formed from its own name plus "Loader". An unknown class gets
// an empty string.
std::string LoaderPropertyTable::loaderName(const std::string& className) const {
    if (const LoaderEntry* entry = loaderForEngineClass(className)) {
        return entry->loader;
    }
    return isLayerClass(className) ? className + "Loader" : std::string();
}

// Lists the class names in table order. The two loaders without a class are left out, so 14 of the
// 16 entries appear.
std::vector<std::string> LoaderPropertyTable::engineClasses() {
    std::vector<std::string> out;
    for (const LoaderEntry& entry : kLoaders) {
        if (entry.className != nullptr) {
            out.push_back(entry.className);
        }
    }
    return out;
}

// Collects names from the class's own loader first and then from each base in turn. For
// CCLayerColor the order is kLayerColor, then kLayer, then kNode. Duplicate names are kept, so a
// scale-9 sprite lists contentSize twice: Ignored, then Applied.
std::vector<LoaderPropertyTable::Entry> LoaderPropertyTable::entries(const std::string& className) const {
    std::vector<Entry> out;
    const LoaderEntry* entry = loaderForEngineClass(className);
    // A layer class has no row of its own in kLoaders, so it starts at CCLayerLoader and gets the
    // layer and node names.
    if (entry == nullptr && isLayerClass(className)) {
        entry = loaderNamed("CCLayerLoader");
    }
    for (; entry != nullptr; entry = entry->base != nullptr ? loaderNamed(entry->base) : nullptr) {
        for (size_t i = 0; i < entry->count; ++i) {
            const NameEntry& name = entry->names[i];
            out.push_back({name.name, static_cast<int>(name.type), name.handling});
        }
    }
    return out;
}

// The first match on both name and type wins. If nothing matches, the type alone decides. For
// example, "scale" of type Float on CCSprite is not in kSprite and does not match kNode's
// Scale-typed scale, so it comes back Custom.
LoaderPropertyTable::Handling LoaderPropertyTable::handling(const std::string& className,
                                                            const std::string& propertyName, int type) const {
    const LoaderEntry* entry = loaderForEngineClass(className);
    if (entry == nullptr && isLayerClass(className)) {
        entry = loaderNamed("CCLayerLoader");
    }
    // Each loader's handler of this type knows its own names and passes the rest to its base,
    // down to the node loader's handler.
    for (; entry != nullptr; entry = entry->base != nullptr ? loaderNamed(entry->base) : nullptr) {
        for (size_t i = 0; i < entry->count; ++i) {
            const NameEntry& name = entry->names[i];
            if (static_cast<int>(name.type) == type && propertyName == name.name) {
                return name.handling;
            }
        }
    }
    switch (static_cast<CCBPropertyType>(type)) {
        case CCBPropertyType::Integer:
        case CCBPropertyType::Float:
        case CCBPropertyType::Bool:
        case CCBPropertyType::String:
            return Handling::Custom;
        default:
            return Handling::Unexpected;
    }
}

// Matches on name alone, searching the class's own loader first. CCScrollView's "scale" gives
// Float, while CCNode's gives Scale. A name that no loader in the chain has gives -1.
int LoaderPropertyTable::handledType(const std::string& className, const std::string& propertyName) const {
    const LoaderEntry* entry = loaderForEngineClass(className);
    if (entry == nullptr && isLayerClass(className)) {
        entry = loaderNamed("CCLayerLoader");
    }
    for (; entry != nullptr; entry = entry->base != nullptr ? loaderNamed(entry->base) : nullptr) {
        for (size_t i = 0; i < entry->count; ++i) {
            if (propertyName == entry->names[i].name) {
                return static_cast<int>(entry->names[i].type);
            }
        }
    }
    return -1;
}

// Does not depend on the class. Any name outside kAnimated gives -1.
int LoaderPropertyTable::animatedType(const std::string& propertyName) {
    for (const AnimatedEntry& entry : kAnimated) {
        if (propertyName == entry.name) {
            return static_cast<int>(entry.type);
        }
    }
    return -1;
}

// Seven types return true. Any other type returns false, including FloatXY, the type kAnimated
// gives skew.
bool LoaderPropertyTable::recordsBaseValue(int type) {
    switch (static_cast<CCBPropertyType>(type)) {
        case CCBPropertyType::Position:
        case CCBPropertyType::Scale:
        case CCBPropertyType::Degrees:
        case CCBPropertyType::Bool:
        case CCBPropertyType::SpriteFrame:
        case CCBPropertyType::Byte:
        case CCBPropertyType::Color3:
            return true;
        default:
            return false;
    }
}
