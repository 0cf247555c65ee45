// The shared set-up of the fuzz targets.
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "CCApplication.h"
#include "CCCommon.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCFileUtils.h"
#include "CCLabelBMFont.h"
#include "CCParticleSystem.h"
#include "CCPoolManager.h"
#include "CCSpriteFrameCache.h"
#include "CCTextureCache.h"
#include "HostClock.h"
#include "HostDefaultsStore.h"
#include "HostFiles.h"
#include "HostGLSurface.h"
#include "HostLog.h"
#include "LinuxGLView.h"

namespace engine::fuzz {
namespace {

std::string g_folder;

class FuzzApplication : public CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

void dropHostLine(const char*) {}

}  // namespace

void setUpProcess() {
    if (!g_folder.empty()) return;
    char pattern[] = "/tmp/engine-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        std::perror("engine-fuzz: no private folder");
        std::abort();
    }
    g_folder = std::string(made) + "/";
    // The cache and data folders point inside it too, so the defaults stores never touch the
    // user's own files.
    ::setenv("XDG_CACHE_HOME", (g_folder + "cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (g_folder + "data").c_str(), 1);
    host::setLogSink(dropHostLine);
    CCLogSetHook(nullptr);
    CCFileUtils::sharedFileUtils()->setSearchPaths({g_folder});
}

const std::string& scratchFolder() {
    return g_folder;
}

std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = g_folder + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}

bool setUpGLWorld() {
    static bool ready = [] {
        // Kept for the life of the process, as the test programs keep theirs: unloading the driver
        // would hide its own allocations from the leak checker's suppressions.
        static host::HostGLSurface* surface = host::HostGLSurface::createHeadless(64, 64).release();
        if (surface == nullptr) return false;
        surface->makeCurrent();
        static host::VirtualClock clock;
        host::setClock(&clock);
        static LinuxGLView* platformView = new LinuxGLView(surface);
        static FuzzApplication* application = new FuzzApplication();
        (void)platformView;
        (void)application;
        CCDirector* director = CCDirector::sharedDirector();
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        view->setFrameSize(64.0f, 64.0f);
        director->setOpenGLView(view);
        view->setDesignResolutionSize(320, 480, kResolutionFixedWidth);
        return true;
    }();
    return ready;
}

InputScope::InputScope() {
    CCPoolManager::sharedPoolManager()->push();
}

InputScope::~InputScope() {
    CCPoolManager::sharedPoolManager()->pop();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCLabelBMFont::purgeCachedData();
    // Every input is written to the same path: a kept definition would stand for the next input.
    CCParticleSystem::purgeCachedData();
    CCTextureCache::sharedTextureCache()->removeUnusedTextures();
}

std::string writeLegacyDefaults(const uint8_t* data, size_t size) {
    static host::MemoryDefaultsStore* store = [] {
        host::makeDirectories(host::userCacheDirectory());
        auto* memory = new host::MemoryDefaultsStore();
        host::setDefaultsStore(memory);
        return memory;
    }();
    (void)store;
    static const std::string path = host::userCacheDirectory() + "UserDefault.xml";
    return writeInput(path.substr(scratchFolder().size()), data, size);
}

}  // namespace engine::fuzz
