// The game-screen fixture.
#include "GameScreenWorld.h"

#include "CCEGLView.h"
#include "CCFileUtils.h"
#include "CCScene.h"
#include "CCSpriteFrameCache.h"
#include "GameData.h"
#include "HostFiles.h"
#include "LinuxNDKHelper.h"
#include "PlatformSimpleAudioEngine.h"
#include "PluginManager.h"

#include <jansson.h>

#include <cstdlib>

namespace game_test {

// Records what the game logs and what it asks of the platform, and drives screens with touches
// through the view. SetUp points file lookup at the bundle's Published-iOS folder and wires the
// game data store, the log and the receiver into the game; TearDown ends audio and plug-ins, tears
// down the engine world, then unhooks them. Log lines are matched by substring and requests by
// name prefix. Touches are given in design points, bottom-left origin, and turned into frame
// pixels at two per point.
bool RecordingGameLog::contains(const std::string& text) const {
    return find(text) >= 0;
}

// Scans from index from (a negative from counts as 0) and returns the first line holding text
// anywhere in it, or -1 when none does; contains relies on that -1.
int RecordingGameLog::find(const std::string& text, int from) const {
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i) {
        if (lines[i].find(text) != std::string::npos) return i;
    }
    return -1;
}

int RecordingGameLog::count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos;
    return n;
}

std::string RecordingGameLog::joined() const {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

// Each name is registered with a trailing colon. Its handler records the name, a space and the
// parameters as compact JSON with sorted keys, so tests can compare exact text such as startAd
// {"show":"false"}; when json_dumps gives no text, null is recorded.
RecordingReceiver::RecordingReceiver() : HostObject("AppController") {
    for (const char* name : {"startAd", "startAlarm", "startFeedback", "startExchangeAd", "startShare", "startBuy",
                             "startRate", "startRec", "startOffer", "startFollowWeibo"}) {
        const std::string request = name;
        addMethod(request + ":", [this, request](json_t* params) -> json_t* {
            char* text = json_dumps(params, JSON_COMPACT | JSON_SORT_KEYS);
            requests.push_back(request + " " + (text ? text : "null"));
            std::free(text);
            return nullptr;
        });
    }
}

// Matching the name plus a space keeps startAd from also matching a longer name that begins the
// same way; only the JSON after that prefix is returned.
std::vector<std::string> RecordingReceiver::named(const std::string& name) const {
    std::vector<std::string> found;
    for (const std::string& r : requests) {
        if (r.compare(0, name.size() + 1, name + " ") == 0) found.push_back(r.substr(name.size() + 1));
    }
    return found;
}

void GameScreenWorld::SetUp() {
    EngineWorld::SetUp();
    engine::host::setBundleDirectory(GAME_BUNDLE_DIR);
    engine::CCFileUtils::purgeFileUtils();
    engine::CCFileUtils* files = engine::CCFileUtils::sharedFileUtils();
    files->setSearchPaths({"Published-iOS/"});
    files->loadFilenameLookupDictionaryFromFile("fileLookup.plist");
    GameData::sharedGameData()->setStore(&store);
    setGameLog(&log);
    engine::LinuxNDKHelper::SetNDKReciever(&receiver);
}

void GameScreenWorld::TearDown() {
    // The music the screens started goes with the world: the audio objects are the test's.
    audio::platform::SimpleAudioEngine::end();
    // Analytics events load the plug-in; it goes with the world too.
    engine::plugin::PluginManager::end();
    EngineWorld::TearDown();
    engine::LinuxNDKHelper::SetNDKReciever(nullptr);
    setGameLog(nullptr);
    GameData::sharedGameData()->setStore(nullptr);
    engine::CCFileUtils::purgeFileUtils();
    engine::host::setBundleDirectory("");
}

// A 640-pixel-wide frame with a fixed width of 320 design points gives two pixels per point, so a
// visible height of 480 asks for a 960-pixel frame.
void GameScreenWorld::setVisibleHeight(float visibleHeight) {
    view->setFrameSize(640, visibleHeight * 2);
    view->setDesignResolutionSize(320, 480, engine::kResolutionFixedWidth);
    director->setContentScaleFactor(2.0f);
}

// Phase 0 begins, 1 moves, 2 ends and any other value cancels, always as one touch with id 0. With
// a 960-pixel frame, design point (100, 100) becomes pixel (200, 760).
void GameScreenWorld::touch(int phase, float x, float y) {
    int ids[1] = {0};
    // Frame pixels, top-left origin: two pixels per design point at the game's width.
    const float height = view->getFrameSize().height;
    float xs[1] = {x * 2};
    float ys[1] = {height - y * 2};
    switch (phase) {
        case 0:
            view->handleTouchesBegin(1, ids, xs, ys);
            break;
        case 1:
            view->handleTouchesMove(1, ids, xs, ys);
            break;
        case 2:
            view->handleTouchesEnd(1, ids, xs, ys);
            break;
        default:
            view->handleTouchesCancel(1, ids, xs, ys);
            break;
    }
}

void GameScreenWorld::touchBegin(float x, float y) {
    touch(0, x, y);
}
void GameScreenWorld::touchMove(float x, float y) {
    touch(1, x, y);
}
void GameScreenWorld::touchEnd(float x, float y) {
    touch(2, x, y);
}
void GameScreenWorld::touchCancel(float x, float y) {
    touch(3, x, y);
}

// One move straight to the end point, then the end at that same point.
void GameScreenWorld::swipe(float x, float y, float dx, float dy) {
    touchBegin(x, y);
    touchMove(x + dx, y + dy);
    touchEnd(x + dx, y + dy);
}

// One frame is run so the scene handed in is running before show returns.
void GameScreenWorld::show(engine::CCScene* scene) {
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
    runFrames(1);
}

}  // namespace game_test
