#include "GameBenchSupport.h"

#include "CCApplication.h"
#include "CCArray.h"
#include "CCDirector.h"
#include "CCEGLViewProtocol.h"
#include "CCPoolManager.h"
#include "CCScene.h"
#include "GameData.h"
#include "LinuxGLView.h"
#include "PlatformSimpleAudioEngine.h"
#include "PluginManager.h"
#include "screens/GameScene.h"

#include <GLES2/gl2.h>
#include <time.h>

#include <cstdio>
#include <memory>

using namespace engine;

namespace bench {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void MarkedSurface::swapBuffers() {
    swapCpuMs = threadCpuMs();
    swapAt = Clock::now();
    if (finishFirst) glFinish();
    finishedAt = Clock::now();
    inner_->swapBuffers();
    swapEndAt = Clock::now();
}

GameScene* runningBoard() {
    CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
    CCArray* children = scene ? scene->getChildren() : nullptr;
    for (unsigned i = 0; children && i < children->count(); ++i) {
        if (auto* board = dynamic_cast<GameScene*>(static_cast<CCNode*>(children->objectAtIndex(i)))) return board;
    }
    return nullptr;
}

void shutDownGame() {
    CCDirector* director = CCDirector::sharedDirector();
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    plugin::PluginManager::end();
    audio::platform::SimpleAudioEngine::end();
    setGameLog(nullptr);
    GameData::sharedGameData()->setStore(nullptr);
}

void touchAtDesignPoint(host::HostEvent::Type type, float x, float y) {
    LinuxGLView* platformView = LinuxGLView::sharedEGLView();
    CCEGLViewProtocol* view = CCDirector::sharedDirector()->getOpenGLView();
    const CCRect& viewport = view->getViewPortRect();
    host::HostEvent event;
    event.type = type;
    event.x = x * view->getScaleX() + viewport.origin.x;
    event.y = static_cast<float>(platformView->getHeight()) - (y * view->getScaleY() + viewport.origin.y);
    platformView->handleEvent(event);
}

bool openHeadlessView() {
    std::unique_ptr<host::HostGLSurface> surface = host::HostGLSurface::createHeadless(640, 960);
    if (!surface) {
        std::fprintf(stderr, "no headless GL surface could be made\n");
        return false;
    }
    static LinuxGLView* view = new LinuxGLView(std::move(surface));
    (void)view;
    return true;
}

bool launchGame() {
    if (!CCApplication::sharedApplication()->applicationDidFinishLaunching()) {
        std::fprintf(stderr, "the launch failed\n");
        return false;
    }
    return true;
}

}  // namespace bench
