// The dialog tests' world.
#include "DialogWorld.h"

#include "CCFileUtils.h"
#include "CCLayer.h"
#include "CCScene.h"
#include "CCSpriteFrameCache.h"
#include "CDAudioManager.h"
#include "GLTestEnvironment.h"
#include "GameData.h"
#include "HostAudioSession.h"
#include "HostFiles.h"
#include "HostMainQueue.h"
#include "NDKHelper.h"
#include "PlatformSimpleAudioEngine.h"
#include "PluginManager.h"
#include "ServicesJournal.h"

#include <jansson.h>

#include <cmath>

namespace engine::test {

void DialogWorld::SetUp() {
    EngineWorld::SetUp();
    host::setBundleDirectory(CONTENT_BUNDLE_DIR);
    CCFileUtils::purgeFileUtils();
    CCFileUtils* utils = CCFileUtils::sharedFileUtils();
    utils->setSearchPaths({"Published-iOS/"});
    utils->loadFilenameLookupDictionaryFromFile("fileLookup.plist");
    host::ServicesJournal::setPath(dir.path() + "journal.jsonl");
    GameData::sharedGameData()->setStore(&store);
    host::drainMainQueue();
    host::AudioSession::shared().resetForTesting();
    host::AudioSession::shared().setRetryPause([](double) {});
    audio::CDAudioManager::configure(audio::kCDModeMusicUnlessOtherAudio);
}

void DialogWorld::TearDown() {
    // The sound engine and the plug-ins hold engine objects: they go before the world's count.
    audio::platform::SimpleAudioEngine::end();
    audio::CDAudioManager::end();
    host::waitForOperationQueues();
    plugin::PluginManager::end();
    host::drainMainQueue();
    host::AudioSession::shared().resetForTesting();
    EngineWorld::TearDown();
    GameData::sharedGameData()->setStore(nullptr);
    host::ServicesJournal::setPath("");
    CCFileUtils::purgeFileUtils();
    host::setBundleDirectory("");
}

CCScene* DialogWorld::showScene(CCNode* screen) {
    CCScene* scene = CCScene::create();
    scene->addChild(screen != nullptr ? screen : CCLayer::create());
    if (director->getRunningScene() == nullptr) {
        director->runWithScene(scene);
    } else {
        director->replaceScene(scene);
    }
    runFrames(1);
    return scene;
}

void DialogWorld::touch(void (CCEGLViewProtocol::*entry)(int, int[], float[], float[]), float x, float y) {
    int ids[1] = {0};
    // Design points to window pixels, top-left origin (the design is 320 x 480 at scale 2).
    float xs[1] = {x * 2};
    float ys[1] = {static_cast<float>(kSurfaceHeight) - y * 2};
    (director->getOpenGLView()->*entry)(1, ids, xs, ys);
}

void DialogWorld::touchBegin(float x, float y) {
    touch(&CCEGLViewProtocol::handleTouchesBegin, x, y);
}

void DialogWorld::touchMove(float x, float y) {
    touch(&CCEGLViewProtocol::handleTouchesMove, x, y);
}

void DialogWorld::touchEnd(float x, float y) {
    touch(&CCEGLViewProtocol::handleTouchesEnd, x, y);
}

void DialogWorld::tap(float x, float y) {
    touchBegin(x, y);
    touchEnd(x, y);
}

void DialogWorld::tapNode(CCNode* node) {
    ASSERT_NE(node, nullptr);
    const CCSize size = node->getContentSize();
    const CCPoint centre = node->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
    tap(centre.x, centre.y);
}

void DialogWorld::runSeconds(float seconds) {
    runFrames(static_cast<int>(std::ceil(seconds * 60)) + 1);
}

std::vector<std::string> DialogWorld::analyticsEvents() {
    host::drainMainQueue();
    std::vector<std::string> events;
    for (json_t* entry : host::ServicesJournal::entries()) {
        const char* service = json_string_value(json_object_get(entry, "service"));
        const char* call = json_string_value(json_object_get(entry, "call"));
        if (service != nullptr && std::string(service) == "analytics" && call != nullptr &&
            std::string(call) == "event") {
            json_t* args = json_object_get(entry, "args");
            std::string text = json_string_value(json_object_get(args, "eventId"));
            const char* key = nullptr;
            json_t* value = nullptr;
            json_object_foreach(json_object_get(args, "attributes"), key, value) {
                text += std::string(" ") + key + "=" + (json_is_string(value) ? json_string_value(value) : "?");
            }
            events.push_back(text);
        }
        json_decref(entry);
    }
    return events;
}

}  // namespace engine::test
