// The game's scene files as its screens read them: every bundled file is read by the engine's reader
// with the default loaders and a stand-in for the screen's layer registered under the screen's class
// name. The stand-in records what the file binds to its screen; that must be what the screen's class
// relies on: the members with their node types, the callback names, and buttons that call the one
// handler with their tags when tapped. Each screen is then drawn once on the real driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CCArray.h"
#include "CCBMemberVariableAssigner.h"
#include "CCBReader.h"
#include "CCBSelectorResolver.h"
#include "CCControlButton.h"
#include "CCFileUtils.h"
#include "CCLabelBMFont.h"
#include "CCLabelProtocol.h"
#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "CCLayerLoader.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "CCNodeLoaderLibrary.h"
#include "CCNodeLoaderListener.h"
#include "CCScene.h"
#include "CCSprite.h"
#include "EngineWorld.h"
#include "GLTestEnvironment.h"
#include "HostFiles.h"
#include "LogCapture.h"

namespace engine {
namespace {

using namespace engine::extension;

// The node types the screens cast their members to.
enum class NodeType { AnyNode, Layer, Menu, Sprite, Label, LabelTTF, LabelBMFont, ControlButton };

const char* typeName(NodeType type) {
    switch (type) {
        case NodeType::AnyNode:
            return "CCNode";
        case NodeType::Layer:
            return "CCLayer";
        case NodeType::Menu:
            return "CCMenu";
        case NodeType::Sprite:
            return "CCSprite";
        case NodeType::Label:
            return "label";
        case NodeType::LabelTTF:
            return "CCLabelTTF";
        case NodeType::LabelBMFont:
            return "CCLabelBMFont";
        case NodeType::ControlButton:
            return "CCControlButton";
    }
    return "?";
}

bool isOfType(CCNode* node, NodeType type) {
    switch (type) {
        case NodeType::AnyNode:
            return node != nullptr;
        case NodeType::Layer:
            return dynamic_cast<CCLayer*>(node) != nullptr;
        case NodeType::Menu:
            return dynamic_cast<CCMenu*>(node) != nullptr;
        case NodeType::Sprite:
            return dynamic_cast<CCSprite*>(node) != nullptr;
        case NodeType::Label:
            return dynamic_cast<CCLabelProtocol*>(node) != nullptr;
        case NodeType::LabelTTF:
            return dynamic_cast<CCLabelTTF*>(node) != nullptr;
        case NodeType::LabelBMFont:
            return dynamic_cast<CCLabelBMFont*>(node) != nullptr;
        case NodeType::ControlButton:
            return dynamic_cast<CCControlButton*>(node) != nullptr;
    }
    return false;
}

// How the children of a screen's button layer relate to its buttons.
enum class ButtonChildren {
    Exact,         // every child is one of the buttons (the dialog hands touches to all of them)
    ControlsOnly,  // the control children are the buttons; other children are decoration
    Paths,         // only the buttons reached by the paths matter
};

// A node that a screen's class reaches through a member and the tags of children below it.
struct ReachedNode {
    std::string member;
    std::vector<int> path;
    NodeType type;
};

// What a screen's class relies on in its scene file.
struct Screen {
    std::string file;
    std::vector<std::pair<std::string, NodeType>> members;
    std::set<std::string> menuSelectors;
    std::set<std::string> controlSelectors;
    // Tags of the buttons that call the selector below when tapped, each exactly once.
    std::string tagSelector;
    std::set<int> tags;
    // Buttons bound to a member of their own, each calling its own selector.
    std::map<std::string, std::string> memberSelectors;
    // The member that holds the buttons, and the tag paths from it to each button.
    std::string buttonMember;
    ButtonChildren buttonChildren = ButtonChildren::Paths;
    std::vector<std::vector<int>> buttonPaths;
    // Other nodes the class changes (star sprites, target entries).
    std::vector<ReachedNode> reached;
    // Members that must share a parent, the first drawn below the second once the class has put
    // the second back on top.
    std::vector<std::pair<std::string, std::string>> siblings;
};

std::vector<std::vector<int>> tagPaths(int last) {
    std::vector<std::vector<int>> paths;
    for (int tag = 0; tag <= last; ++tag) paths.push_back({tag});
    return paths;
}

std::vector<ReachedNode> threeStars(const std::string& member) {
    return {{member, {0}, NodeType::Sprite}, {member, {1}, NodeType::Sprite}, {member, {2}, NodeType::Sprite}};
}

// The target bar's four entries, each with its count (tag 0) and candy (tag 1).
std::vector<ReachedNode> targetEntries() {
    std::vector<ReachedNode> entries;
    for (int i = 0; i < 4; ++i) {
        entries.push_back({"layerTargetFruit", {i, 0}, NodeType::Label});
        entries.push_back({"layerTargetFruit", {i, 1}, NodeType::Sprite});
    }
    return entries;
}

std::vector<ReachedNode> joined(std::vector<ReachedNode> a, const std::vector<ReachedNode>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::set<int> tagRange(int last) {
    std::set<int> tags;
    for (int tag = 0; tag <= last; ++tag) tags.insert(tag);
    return tags;
}

// Every scene file of the game.
const std::vector<Screen>& screens() {
    using T = NodeType;
    // clang-format off
    static const std::vector<Screen> table = {
        {"MainScene", {{"menu", T::Menu}}, {"onMenuClicked"}, {}, "onMenuClicked", tagRange(3), {}, "menu",
         ButtonChildren::Exact, tagPaths(3), {}, {}},
        // The level map hands touches to three buttons: settings, coins (in the coin panel) and
        // hearts (in the heart panel). Its handler also knows tag 3, but a button with that tag
        // would never be handed a touch, so the file has none.
        {"LevelLayer",
         {{"levels", T::Layer}, {"layerButtons", T::Layer}, {"lbCoins", T::LabelTTF}, {"lbLeftTime", T::LabelTTF},
          {"lbLeftLife", T::LabelTTF}},
         {}, {"onButtonClicked"}, "onButtonClicked", {0, 2, 10}, {}, "layerButtons", ButtonChildren::Paths,
         {{2}, {1, 0}, {0, 10}}, {}, {}},
        {"GameScene",
         {{"bottomLayer", T::Layer}, {"layerBottom", T::Layer}, {"gameLayer", T::Layer}, {"layerStars", T::Layer},
          {"lbScore", T::LabelBMFont}, {"lbLeftStep", T::LabelBMFont}, {"lbCoins", T::LabelTTF},
          {"layerTargetFruit", T::Layer}, {"spriteProgressStub", T::Sprite}},
         {}, {"onButtonClicked"}, "onButtonClicked", tagRange(4), {}, "layerBottom", ButtonChildren::Paths,
         {{1}, {2}, {3}}, joined(threeStars("layerStars"), targetEntries()), {{"spriteProgressStub", "layerStars"}}},
        {"LevelDetailLayer",
         {{"layerButtons", T::Layer}, {"starLayer", T::Layer}, {"lbScoreTarget", T::LabelTTF},
          {"lbTargetType", T::LabelTTF}},
         {}, {"onButtonClicked"}, "onButtonClicked", tagRange(1), {}, "layerButtons", ButtonChildren::Exact,
         tagPaths(1), threeStars("starLayer"), {}},
        {"GameWinLayer",
         {{"layerButtons", T::Layer}, {"starLayer", T::Layer}, {"lbScore", T::LabelTTF}, {"lbCoins", T::LabelTTF}},
         {}, {"onButtonClicked"}, "onButtonClicked", tagRange(2), {}, "layerButtons", ButtonChildren::Exact,
         tagPaths(2), threeStars("starLayer"), {}},
        {"GameFailLayer", {{"layerButtons", T::Layer}}, {}, {"onButtonClicked"}, "onButtonClicked", tagRange(2), {},
         "layerButtons", ButtonChildren::Exact, tagPaths(2), {}, {}},
        {"GameBack", {{"layerButtons", T::Layer}, {"layerTargets", T::Layer}, {"spriteText", T::Sprite}}, {},
         {"onButtonClicked"}, "onButtonClicked", tagRange(2), {}, "layerButtons", ButtonChildren::Exact,
         tagPaths(2), {}, {}},
        {"GameSetting", {{"layerButtons", T::Layer}}, {}, {"onButtonClicked"}, "onButtonClicked", tagRange(4), {},
         "layerButtons", ButtonChildren::Exact, tagPaths(4), {}, {}},
        {"AddHeartLayer", {{"layerButtons", T::Layer}}, {}, {"onButtonClicked"}, "onButtonClicked", tagRange(2), {},
         "layerButtons", ButtonChildren::Exact, tagPaths(2), {}, {}},
        {"GetCoinsLayout", {{"nodes", T::AnyNode}}, {}, {"onButtonClicked"}, "onButtonClicked", tagRange(5), {},
         "nodes", ButtonChildren::ControlsOnly, tagPaths(5), {}, {}},
        {"NoCoinsLayout", {{"btnConfirm", T::ControlButton}, {"btnCancel", T::ControlButton}}, {},
         {"onConfirmClicked", "onCancelClicked"}, "", {},
         {{"btnConfirm", "onConfirmClicked"}, {"btnCancel", "onCancelClicked"}}, "", ButtonChildren::Paths, {}, {}, {}},
        {"GetFreeCoinsLayout", {{"nodes", T::AnyNode}}, {}, {"onButtonClicked"}, "onButtonClicked", tagRange(5), {},
         "nodes", ButtonChildren::ControlsOnly, tagPaths(5), {}, {}},
    };
    // clang-format on
    return table;
}

// The stand-in for a screen's layer: binds every member and every callback name the game's screens
// answer to, and records them with the nodes that call them.
class RecordingLayer : public CCLayer,
                       public CCBSelectorResolver,
                       public CCBMemberVariableAssigner,
                       public CCNodeLoaderListener {
public:
    struct Call {
        std::string selector;
        CCObject* sender;  // weak: a node of the tree being tested
    };

    static RecordingLayer* create() {
        auto* layer = new RecordingLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }

    MenuHandler resolveMenuItemSelector(CCObject* target, const char* name) override {
        menuSelectors.insert(name);
        foreignTargets += target != this;
        return std::string(name) == "onMenuClicked" ? static_cast<MenuHandler>(&RecordingLayer::onMenuClicked)
                                                    : nullptr;
    }
    ControlEventHandler resolveControlSelector(CCObject* target, const char* name) override {
        controlSelectors.insert(name);
        foreignTargets += target != this;
        const std::string n = name;
        if (n == "onButtonClicked") return static_cast<ControlEventHandler>(&RecordingLayer::onButtonClicked);
        if (n == "onConfirmClicked") return static_cast<ControlEventHandler>(&RecordingLayer::onConfirmClicked);
        if (n == "onCancelClicked") return static_cast<ControlEventHandler>(&RecordingLayer::onCancelClicked);
        return nullptr;
    }
    bool assignMemberVariable(CCObject* target, const char* name, CCNode* node) override {
        foreignTargets += target != this;
        members.emplace_back(name, node);
        return true;
    }
    void onNodeLoaded(CCNode*, CCNodeLoader*) override { ++loaded; }

    void onMenuClicked(CCObject* sender) { calls.push_back({"onMenuClicked", sender}); }
    void onButtonClicked(CCObject* sender, unsigned int) { calls.push_back({"onButtonClicked", sender}); }
    void onConfirmClicked(CCObject* sender, unsigned int) { calls.push_back({"onConfirmClicked", sender}); }
    void onCancelClicked(CCObject* sender, unsigned int) { calls.push_back({"onCancelClicked", sender}); }

    CCNode* member(const std::string& name) const {
        for (const auto& [n, node] : members) {
            if (n == name) return node;
        }
        return nullptr;
    }

    std::set<std::string> menuSelectors;
    std::set<std::string> controlSelectors;
    std::vector<std::pair<std::string, CCNode*>> members;  // weak: nodes of the tree
    std::vector<Call> calls;
    int foreignTargets = 0;
    int loaded = 0;
};

class RecordingLayerLoader : public CCLayerLoader {
public:
    static RecordingLayerLoader* create() {
        auto* loader = new RecordingLayerLoader();
        loader->autorelease();
        return loader;
    }
    CCNode* createNode(CCNode*, CCBReader*) override { return RecordingLayer::create(); }
};

std::map<std::string, std::string> readScreenClasses() {
    std::map<std::string, std::string> classes;
    std::ifstream in(CONTENT_SCENE_SCREENS);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string file, loader;
        if (words >> file >> loader) classes[file] = loader;
    }
    return classes;
}

void forEachNode(CCNode* node, const std::function<void(CCNode*)>& visit) {
    visit(node);
    if (CCArray* children = node->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            forEachNode(static_cast<CCNode*>(children->objectAtIndex(i)), visit);
        }
    }
}

bool shownWithAncestors(CCNode* node) {
    for (; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

class SceneFilesTest : public test::EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        host::setBundleDirectory(CONTENT_BUNDLE_DIR);
        CCFileUtils::purgeFileUtils();
        CCFileUtils* utils = CCFileUtils::sharedFileUtils();
        utils->setSearchPaths({"Published-iOS/"});
        utils->loadFilenameLookupDictionaryFromFile("fileLookup.plist");
        classes = readScreenClasses();
    }
    void TearDown() override {
        EngineWorld::TearDown();
        CCFileUtils::purgeFileUtils();
        host::setBundleDirectory("");
    }

    bool bundled(const std::string& file) {
        return std::ifstream(std::string(CONTENT_BUNDLE_DIR) + "Published-iOS/" + file + ".ccbi").good();
    }

    // The screen read as the game reads it, in a parent of the given height (the window's when 0).
    RecordingLayer* read(const std::string& file, float height = 0) {
        CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createWithDefaultLoaders();
        library->registerNodeLoader(classes[file].c_str(), RecordingLayerLoader::create());
        auto* reader = new CCBReader(library);
        const std::string name = file + ".ccbi";
        CCNode* node = height > 0
                           ? reader->readNodeGraphFromFileWithOwnerAndSize(name.c_str(), nullptr, CCSize(320, height))
                           : reader->readNodeGraphFromFile(name.c_str());
        reader->release();
        return dynamic_cast<RecordingLayer*>(node);
    }

    std::map<std::string, std::string> classes;
};

TEST_F(SceneFilesTest, EveryScreenHasAClassAndEveryBundledSceneIsAScreen) {
    std::set<std::string> known;
    for (const Screen& screen : screens()) {
        known.insert(screen.file);
        EXPECT_EQ(classes.count(screen.file), 1u) << screen.file << " has no layer class in screens.json";
    }
    for (const auto& [file, loader] : classes) {
        EXPECT_EQ(known.count(file), 1u) << file << " is in screens.json but not a screen of the game";
    }
}

TEST_F(SceneFilesTest, ScreensBindTheirMembersCallbacksAndButtons) {
    for (const Screen& screen : screens()) {
        SCOPED_TRACE(screen.file);
        if (!bundled(screen.file)) {
            std::cout << "[ SKIPPED  ] " << screen.file << ".ccbi is not in the bundle yet\n";
            continue;
        }
        test::LogCapture log;
        RecordingLayer* layer = read(screen.file);
        ASSERT_NE(layer, nullptr) << "the root is not the screen's layer\n" << log.joined();
        EXPECT_EQ(layer->loaded, 1);
        EXPECT_EQ(layer->foreignTargets, 0) << "a binding is not made to the screen's layer";

        // Members: each one once, of its type, and nothing the class would not take.
        std::map<std::string, int> seen;
        for (const auto& [name, node] : layer->members) ++seen[name];
        for (const auto& [name, type] : screen.members) {
            EXPECT_EQ(seen[name], 1) << "member " << name;
            CCNode* node = layer->member(name);
            EXPECT_TRUE(node != nullptr && isOfType(node, type)) << "member " << name << " is not a " << typeName(type);
            seen.erase(name);
        }
        for (const auto& [name, count] : seen) ADD_FAILURE() << "member " << name << " is not one of the screen's";

        EXPECT_EQ(layer->menuSelectors, screen.menuSelectors);
        EXPECT_EQ(layer->controlSelectors, screen.controlSelectors);

        // Tapping: a button calls its handler on release inside and on no other event.
        std::vector<CCNode*> buttons;
        forEachNode(layer, [&](CCNode* node) {
            if (dynamic_cast<CCControlButton*>(node) != nullptr || dynamic_cast<CCMenuItem*>(node) != nullptr) {
                buttons.push_back(node);
            }
        });
        for (CCNode* node : buttons) {
            if (auto* button = dynamic_cast<CCControlButton*>(node)) {
                const size_t before = layer->calls.size();
                button->sendActionsForControlEvents(0x1ff & ~static_cast<unsigned int>(CCControlEvent::TouchUpInside));
                EXPECT_EQ(layer->calls.size(), before) << "button " << button->getTag() << " acts on another event";
                layer->calls.resize(before);
                button->sendActionsForControlEvents(CCControlEvent::TouchUpInside);
            } else {
                static_cast<CCMenuItem*>(node)->activate();
            }
        }
        std::multiset<int> tagged;
        for (const RecordingLayer::Call& call : layer->calls) {
            auto* sender = dynamic_cast<CCNode*>(call.sender);
            ASSERT_NE(sender, nullptr);
            EXPECT_TRUE(shownWithAncestors(sender)) << call.selector << " from a hidden button " << sender->getTag();
            auto bound = std::find_if(screen.memberSelectors.begin(), screen.memberSelectors.end(),
                                      [&](const auto& entry) { return layer->member(entry.first) == sender; });
            if (bound != screen.memberSelectors.end()) {
                EXPECT_EQ(call.selector, bound->second) << "tapping " << bound->first;
            } else {
                EXPECT_EQ(call.selector, screen.tagSelector) << "from the button with tag " << sender->getTag();
                tagged.insert(sender->getTag());
            }
        }
        EXPECT_EQ(tagged, std::multiset<int>(screen.tags.begin(), screen.tags.end()))
            << "the tags of the buttons that call " << screen.tagSelector;
        for (const auto& [member, selector] : screen.memberSelectors) {
            // Structured bindings cannot be captured before C++20: capture them by name.
            const bool called =
                std::any_of(layer->calls.begin(), layer->calls.end(),
                            [&, &member = member, &selector = selector](const auto& call) {
                                return call.sender == layer->member(member) && call.selector == selector;
                            });
            EXPECT_TRUE(called) << member << " does not call " << selector;
        }

        // Where the class finds its buttons.
        if (!screen.buttonMember.empty()) {
            CCNode* holder = layer->member(screen.buttonMember);
            ASSERT_NE(holder, nullptr);
            for (const std::vector<int>& path : screen.buttonPaths) {
                CCNode* node = holder;
                for (int tag : path) node = node != nullptr ? node->getChildByTag(tag) : nullptr;
                EXPECT_TRUE(isOfType(node, screen.buttonMember == "menu" ? NodeType::AnyNode : NodeType::ControlButton))
                    << "no button at the tag path ending in " << path.back() << " of " << screen.buttonMember;
            }
            if (screen.buttonChildren != ButtonChildren::Paths) {
                std::set<int> childTags;
                CCArray* children = holder->getChildren();
                for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
                    auto* child = static_cast<CCNode*>(children->objectAtIndex(i));
                    const bool isButton =
                        dynamic_cast<CCControlButton*>(child) != nullptr || dynamic_cast<CCMenuItem*>(child) != nullptr;
                    if (isButton) {
                        childTags.insert(child->getTag());
                    } else {
                        EXPECT_EQ(screen.buttonChildren, ButtonChildren::ControlsOnly)
                            << screen.buttonMember << " holds a node that is not a button";
                    }
                }
                std::set<int> want;
                for (const auto& path : screen.buttonPaths) want.insert(path.front());
                EXPECT_EQ(childTags, want) << "the buttons of " << screen.buttonMember;
            }
        }

        for (const ReachedNode& wanted : screen.reached) {
            CCNode* node = layer->member(wanted.member);
            for (int tag : wanted.path) node = node != nullptr ? node->getChildByTag(tag) : nullptr;
            std::string path = wanted.member;
            for (int tag : wanted.path) path += "/" + std::to_string(tag);
            EXPECT_TRUE(node != nullptr && isOfType(node, wanted.type))
                << path << " is not a " << typeName(wanted.type);
        }
        for (const auto& [below, above] : screen.siblings) {
            CCNode* a = layer->member(below);
            CCNode* b = layer->member(above);
            ASSERT_TRUE(a != nullptr && b != nullptr);
            EXPECT_EQ(a->getParent(), b->getParent()) << below << " and " << above << " have different parents";
        }
        drainPool();
    }
}

TEST_F(SceneFilesTest, ButtonsLieOnTheScreenFromTheShortestToTheTallestPhone) {
    for (const Screen& screen : screens()) {
        if (!bundled(screen.file)) continue;
        for (float height : {480.0f, 568.0f, 700.0f}) {
            SCOPED_TRACE(screen.file + " at a height of " + std::to_string(static_cast<int>(height)));
            RecordingLayer* layer = read(screen.file, height);
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->getContentSize().height, height) << "the screen does not fill its parent";
            forEachNode(layer, [&](CCNode* node) {
                if (dynamic_cast<CCControlButton*>(node) == nullptr && dynamic_cast<CCMenuItem*>(node) == nullptr) {
                    return;
                }
                if (!shownWithAncestors(node)) return;
                const CCSize size = node->getContentSize();
                const CCRect box =
                    CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), node->nodeToWorldTransform());
                EXPECT_TRUE(box.getMinX() >= -0.5f && box.getMaxX() <= 320.5f && box.getMinY() >= -0.5f &&
                            box.getMaxY() <= height + 0.5f)
                    << "button " << node->getTag() << " spans (" << box.getMinX() << ", " << box.getMinY() << ") to ("
                    << box.getMaxX() << ", " << box.getMaxY() << ")";
            });
            drainPool();
        }
    }
}

TEST_F(SceneFilesTest, EveryScreenDrawsItsPictureAtTheCentre) {
    bool first = true;
    for (const Screen& screen : screens()) {
        if (!bundled(screen.file)) continue;
        SCOPED_TRACE(screen.file);
        RecordingLayer* layer = read(screen.file);
        ASSERT_NE(layer, nullptr);
        CCScene* scene = CCScene::create();
        scene->addChild(layer);
        if (first) {
            director->runWithScene(scene);
            first = false;
        } else {
            director->replaceScene(scene);
        }
        runFrames(2);
        test::saveScreenshot("scene_" + screen.file);
        // The window is cleared to black; the centre of every screen shows its background or its
        // dialog's panel, drawn opaque.
        const auto centre = test::readPixel(test::kSurfaceWidth / 2, test::kSurfaceHeight / 2);
        EXPECT_GT(centre[0] + centre[1] + centre[2], 90)
            << "centre pixel " << int(centre[0]) << ", " << int(centre[1]) << ", " << int(centre[2]);
        drainPool();
    }
}

}  // namespace
}  // namespace engine
