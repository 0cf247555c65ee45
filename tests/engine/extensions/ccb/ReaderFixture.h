// A running engine world for scene-file tests, with helpers to read a built file from memory or
// from disk, and test classes that record what the reader hands to nodes, owners and loaders.
#pragma once

#include "CCArray.h"
#include "CCBMemberVariableAssigner.h"
#include "CCBReader.h"
#include "CCBSelectorResolver.h"
#include "CCBValue.h"
#include "CCData.h"
#include "CCDirector.h"
#include "CCNode.h"
#include "CCNodeLoader.h"
#include "CCNodeLoaderLibrary.h"
#include "CCNodeLoaderListener.h"
#include "CCScene.h"
#include "EngineWorld.h"
#include "LogCapture.h"
#include "SceneFileBuilder.h"
#include "TestFiles.h"

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace engine::extension::test {

// A node that takes its members and custom properties and hears when it is loaded.
class RecordingNode : public CCNode, public CCBMemberVariableAssigner, public CCNodeLoaderListener {
public:
    static RecordingNode* create() {
        auto* node = new RecordingNode();
        node->init();
        node->autorelease();
        return node;
    }
    bool assignMemberVariable(CCObject* target, const char* name, CCNode* node) override {
        (void)target;
        members.emplace_back(name, node);
        return true;
    }
    bool assignCustomProperty(CCObject* target, const char* name, CCBValue* value) override {
        (void)target;
        customProperties.emplace_back(name, value->getType() == CCBValueType::String
                                                ? std::string(value->getStringValue())
                                                : std::to_string(value->getFloatValue()));
        return true;
    }
    void onNodeLoaded(CCNode* node, CCNodeLoader* loader) override {
        (void)node;
        (void)loader;
        childrenWhenLoaded = getChildren() != nullptr ? static_cast<int>(getChildren()->count()) : 0;
        ++loadedCalls;
    }

    std::vector<std::pair<std::string, CCNode*>> members;  // nodes weak
    std::vector<std::pair<std::string, std::string>> customProperties;
    int childrenWhenLoaded = -1;
    int loadedCalls = 0;
};

class RecordingNodeLoader : public CCNodeLoader {
public:
    static RecordingNodeLoader* create() {
        auto* loader = new RecordingNodeLoader();
        loader->autorelease();
        return loader;
    }
    CCNode* createNode(CCNode*, CCBReader*) override { return RecordingNode::create(); }
};

// The owner of a read: keeps members by name and resolves two callbacks.
class TestOwner : public CCObject, public CCBMemberVariableAssigner, public CCBSelectorResolver {
public:
    bool assignMemberVariable(CCObject* target, const char* name, CCNode* node) override {
        (void)target;
        if (std::string(name) == "unknownMember") return false;
        members[name] = node;
        return true;
    }
    MenuHandler resolveMenuItemSelector(CCObject*, const char* name) override {
        return std::string(name) == "onPlay" ? static_cast<MenuHandler>(&TestOwner::onPlay) : nullptr;
    }
    ControlEventHandler resolveControlSelector(CCObject*, const char* name) override {
        return std::string(name) == "onButton" ? static_cast<ControlEventHandler>(&TestOwner::onButton) : nullptr;
    }
    void onPlay(CCObject*) { ++plays; }
    void onButton(CCObject*, unsigned int events) { lastEvents = events; }

    std::map<std::string, CCNode*> members;  // weak
    int plays = 0;
    unsigned int lastEvents = 0;
};

class ReaderTest : public engine::test::EngineWorld {
protected:
    // Reads the built file from memory with a default library (plus `extra` loaders), in a
    // 320 x 480 container unless told otherwise. The reader is gone on return.
    CCNode* read(const SceneFileBuilder& file, CCObject* owner = nullptr,
                 const std::vector<std::pair<std::string, CCNodeLoader*>>& extra = {}, CCSize size = CCSize(320, 480),
                 CCBAnimationManager** manager = nullptr) {
        const std::vector<unsigned char> bytes = file.bytes();
        CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createWithDefaultLoaders();
        for (const auto& entry : extra) {
            library->registerNodeLoader(entry.first.c_str(), entry.second);
        }
        CCBReader* reader = new CCBReader(library);
        CCData* data = new CCData(bytes.data(), bytes.size());
        CCNode* node = reader->readNodeGraphFromData(data, owner, size);
        if (manager != nullptr) {
            *manager = reader->getAnimationManager();
        }
        data->release();
        reader->release();
        return node;
    }

    // Puts the node in a running scene for one frame, as a screen would be; nodes that schedule
    // themselves are then stopped by the director's end like any other.
    void show(CCNode* node) {
        CCScene* scene = CCScene::create();
        scene->addChild(node);
        director->runWithScene(scene);
        runFrames(1);
    }

    // Writes the file under the test's temporary folder and returns its full path.
    std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
        const std::string path = folder.path() + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    engine::test::TemporaryDirectory folder;
    engine::test::LogCapture log;
};

}  // namespace engine::extension::test
