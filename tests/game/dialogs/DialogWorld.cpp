// The dialog tests' world.
#include "DialogWorld.h"

#include "CCControlButton.h"
#include "CCFileUtils.h"
#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "CCPoolManager.h"
#include "CCScale9Sprite.h"
#include "CCScene.h"
#include "CCScheduler.h"
#include "CCSprite.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "CDAudioManager.h"
#include "GLTestEnvironment.h"
#include "GameAnalytics.h"
#include "GameData.h"
#include "HostAudioSession.h"
#include "HostFiles.h"
#include "HostMainQueue.h"
#include "NDKHelper.h"
#include "PlatformSimpleAudioEngine.h"
#include "PluginManager.h"
#include "ProtocolAnalytics.h"
#include "ServicesJournal.h"
#include "app/AppDelegate.h"
#include "ccMacros.h"

#include <jansson.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace engine::test {

// Searches depth first for a sprite with the tag that shows either the dark or the lit star frame,
// so another sprite with the same tag is passed over; null when none matches.
CCSprite* starSprite(CCNode* root, int tag) {
    return findNode<CCSprite>(root, [&](CCSprite* sprite) {
        return sprite->getTag() == tag &&
               (spriteShows(sprite, "images/star00.png") || spriteShows(sprite, "images/star03.png"));
    });
}

std::vector<bool> litStars(CCNode* root) {
    std::vector<bool> lit;
    // Tags 0 to 2 in order; a missing star counts as dark, because spriteShows answers false for a
    // null sprite.
    for (int tag = 0; tag < 3; ++tag) lit.push_back(spriteShows(starSprite(root, tag), "images/star03.png"));
    return lit;
}

CCLabelTTF* shownLabel(CCNode* root) {
    return findNode<CCLabelTTF>(root, [](CCLabelTTF* label) {
        // Walks from the label up to the top of its tree, not just to root: a hidden ancestor
        // anywhere, or any control button above it, rules the label out, so button titles and
        // labels in hidden layers are skipped.
        for (CCNode* node = label; node != nullptr; node = node->getParent()) {
            if (!node->isVisible() || dynamic_cast<extension::CCControlButton*>(node) != nullptr) return false;
        }
        return true;
    });
}

bool spriteShows(CCSprite* sprite, const char* frameName) {
    // An unknown frame name or a null sprite gives false rather than failing.
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frameName);
    return sprite != nullptr && frame != nullptr && sprite->isFrameDisplayed(frame);
}

bool buttonShows(extension::CCControlButton* button, extension::CCControlState state, const char* frameName) {
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frameName);
    if (button == nullptr || frame == nullptr) return false;
    // The nine pieces are cut from the frame's rectangle; frames of a sheet never overlap.
    std::vector<CCSprite*> pieces;
    std::function<void(CCNode*)> walk = [&](CCNode* node) {
        if (auto* sprite = dynamic_cast<CCSprite*>(node)) pieces.push_back(sprite);
        CCObject* child = nullptr;
        CCARRAY_FOREACH(node->getChildren(), child) {
            walk(static_cast<CCNode*>(child));
        }
    };
    walk(button->getBackgroundSpriteForState(state));
    if (pieces.empty()) return false;
    const CCRect outer = frame->getRect();
    for (CCSprite* piece : pieces) {
        const CCRect r = piece->getTextureRect();
        // Each piece must lie within the frame's rectangle, give or take half a pixel: with a
        // frame at x 10 to 50, a piece starting at 9.6 passes and one at 9.4 fails.
        if (r.getMinX() < outer.getMinX() - 0.5f || r.getMaxX() > outer.getMaxX() + 0.5f ||
            r.getMinY() < outer.getMinY() - 0.5f || r.getMaxY() > outer.getMaxY() + 0.5f) {
            return false;
        }
    }
    return true;
}

void DialogWorld::SetUp() {
    EngineWorld::SetUp();
    // The bundle directory is set before the file utilities are purged, so the fresh instance made
    // next searches this bundle, and the lookup dictionary is read after the search paths are in
    // place.
    host::setBundleDirectory(CONTENT_BUNDLE_DIR);
    CCFileUtils::purgeFileUtils();
    CCFileUtils* utils = CCFileUtils::sharedFileUtils();
    utils->setSearchPaths({"Published-iOS/"});
    utils->loadFilenameLookupDictionaryFromFile("fileLookup.plist");
    host::ServicesJournal::setPath(dir.path() + "journal.jsonl");
    // The game state reads and writes the test's in-memory store from here on.
    GameData::sharedGameData()->setStore(&store);
    host::drainMainQueue();
    host::AudioSession::shared().resetForTesting();
    host::AudioSession::shared().setRetryPause([](double) {});
    audio::CDAudioManager::configure(audio::kCDModeMusicUnlessOtherAudio);
    GameAnalytics::setShared(&gameAnalyticsRecorder);
    // The analytics plug-in as start-up loads it.
    s_pAnalytics = dynamic_cast<plugin::ProtocolAnalytics*>(
        plugin::PluginManager::sharedPluginManager()->loadPlugin("AnalyticsTavrin"));
}

void DialogWorld::TearDown() {
    // Kept objects are released before the engine world's own teardown runs.
    for (CCObject* object : kept_) object->release();
    kept_.clear();
    // The sound engine and the plug-ins hold engine objects: they go before the world's count.
    audio::platform::SimpleAudioEngine::end();
    audio::CDAudioManager::end();
    // Work still running on operation queues is waited for, and the main queue is drained, before
    // the plug-ins and the world go, so none of it runs against torn-down state.
    host::waitForOperationQueues();
    s_pAnalytics = nullptr;
    plugin::PluginManager::end();
    host::drainMainQueue();
    host::AudioSession::shared().resetForTesting();
    EngineWorld::TearDown();
    GameAnalytics::setShared(nullptr);
    GameData::sharedGameData()->setStore(nullptr);
    host::ServicesJournal::setPath("");
    CCFileUtils::purgeFileUtils();
    host::setBundleDirectory("");
}

CCScene* DialogWorld::showScene(CCNode* screen) {
    CCScene* scene = CCScene::create();
    scene->addChild(screen != nullptr ? screen : CCLayer::create());
    // runWithScene works only when no scene runs yet; every later scene replaces the running one.
    if (director->getRunningScene() == nullptr) {
        director->runWithScene(scene);
    } else {
        director->replaceScene(scene);
    }
    runFrames(1);
    return scene;
}

CCNode* DialogWorld::showScreen(dialogs_detail::ScreenKind kind) {
    CCLayer* screen = CCLayer::create();
    dialogs_detail::markScreen(screen, kind);
    showScene(screen);
    return screen;
}

dialogs_detail::ScreenKind DialogWorld::runningScreen() {
    CCScene* scene = director->getRunningScene();
    // A missing scene or one without children reads as Other; otherwise the kind is read from the
    // scene's first child, where showScene puts the screen.
    if (scene == nullptr || scene->getChildren() == nullptr || scene->getChildren()->count() == 0) {
        return dialogs_detail::ScreenKind::Other;
    }
    return dialogs_detail::screenKindOf(static_cast<CCNode*>(scene->getChildren()->objectAtIndex(0)));
}

void DialogWorld::setCoins(int coins) {
    // Adds the difference from the stored coins: with 30 stored, setCoins(100) adds 70 and
    // setCoins(0) adds -30.
    GameData::sharedGameData()->addCoins(coins - GameData::sharedGameData()->getCoins());
}

void DialogWorld::loadStages() {
    ASSERT_TRUE(GameData::sharedGameData()->loadStageItems("share/stage.xml"));
}

std::vector<std::string> DialogWorld::gameAnalytics() {
    std::vector<std::string> lines;
    // One entry per newline-separated line of the recorder's journal.
    std::istringstream in(gameAnalyticsJournal.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void DialogWorld::touch(void (CCEGLViewProtocol::*entry)(int, int[], float[], float[]), float x, float y) {
    // A single touch with id 0; a design point of (160, 240) reaches the view as (320,
    // kSurfaceHeight - 480).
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
    // The centre of the node's content box, converted to world (design) coordinates.
    const CCPoint centre = node->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
    tap(centre.x, centre.y);
}

void DialogWorld::runSeconds(float seconds) {
    // One extra frame over the ceiling of seconds times 60: half a second runs 31 frames.
    runFrames(static_cast<int>(std::ceil(seconds * 60)) + 1);
}

void DialogWorld::runSecondsUndrawn(float seconds) {
    const int frames = static_cast<int>(std::ceil(seconds * 60)) + 1;
    for (int i = 0; i < frames; ++i) {
        // Each step advances the virtual clock by one frame period, updates the scheduler with the
        // same period and pops the autorelease pool as the end of a frame would.
        clock.advanceSeconds(1.0 / 60);
        director->getScheduler()->update(1.0f / 60);
        CCPoolManager::sharedPoolManager()->pop();
    }
    resumeDrawing();
}

void DialogWorld::resumeDrawing() {
    // Resuming restarts the director's frame timing: its next frame is one frame period long,
    // not every second since the last frame it drew.
    if (!director->isPaused()) {
        director->pause();
        director->resume();
    }
}

std::vector<std::string> DialogWorld::analyticsEvents() {
    // Queued main-queue work is run first, so that its journal entries are read too.
    host::drainMainQueue();
    std::vector<std::string> events;
    for (json_t* entry : host::ServicesJournal::entries()) {
        const char* service = json_string_value(json_object_get(entry, "service"));
        const char* call = json_string_value(json_object_get(entry, "call"));
        // Only entries whose service is analytics and whose call is event are kept; attributes
        // become " key=value", with "?" for non-string values.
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
        // Every entry is released, the skipped ones too.
        json_decref(entry);
    }
    return events;
}

}  // namespace engine::test
