// Scene file load benchmark: every scene file of the bundle read through the game's own factory for
// it (the screen or dialog it makes, with its loaders, bindings and set-up), on the headless GL
// surface after the game's launch. For each file: a cold read after the director's caches were
// purged (its sprite sheets and textures are loaded again) and the median of warm reads; the bytes
// of the file read alone are the floor.
#include "CCApplication.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCPoolManager.h"
#include "CCScene.h"
#include "FinishInfo.h"
#include "GameData.h"
#include "GameLog.h"
#include "HostFiles.h"
#include "HostGLSurface.h"
#include "LinuxGLView.h"
#include "MemoryUserDefaults.h"
#include "PlatformSimpleAudioEngine.h"
#include "PluginManager.h"
#include "app/AppDelegate.h"
#include "detail/CommandLine.h"
#include "detail/GameBenchSupport.h"
#include "detail/QuietTerminal.h"
#include "detail/TerminalLines.h"
#include "dialogs/AddHeartLayer.h"
#include "dialogs/GameBackLayer.h"
#include "dialogs/GameFailLayer.h"
#include "dialogs/GameWinLayer.h"
#include "dialogs/GetCoinsLayout.h"
#include "dialogs/GetFreeCoinsLayout.h"
#include "dialogs/LevelDetailLayer.h"
#include "dialogs/NoCoinsLayout.h"
#include "dialogs/PauseLayer.h"
#include "screens/GameScene.h"
#include "screens/LevelLayer.h"
#include "screens/MainScene.h"

#include <GLES2/gl2.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace engine;

namespace {

const char kUsage[] =
    "usage: scene_load_bench [--bundle DIR] [--runs N]\n"
    "Every scene file of the bundle read through the game's own factory for it\n"
    "(headless, after the game's launch): once cold, with the caches purged, and\n"
    "then warm, beside the file's bytes read alone.\n"
    "  --bundle DIR   the game's bundle (default: this build's)\n"
    "  --runs N       warm reads of each file (default 10)\n"
    "  -h, --help     print this help and exit\n"
    "Figures are worth reading from a Release build without the sanitizers\n"
    "(bench/README.md). Exit status: 0 done, 1 a file not read, 2 bad arguments.\n";

using Clock = std::chrono::steady_clock;

const std::vector<SlotItem> kNoSlots;
const FinishInfo kFinish{0, 1, &kNoSlots};

// The game's factory for each scene file; the node it returns is autoreleased.
struct SceneFile {
    const char* file;
    std::function<CCNode*()> read;
};

const std::vector<SceneFile>& sceneFiles() {
    static const std::vector<SceneFile> files = {
        {"MainScene.ccbi", [] { return static_cast<CCNode*>(MainScene::scene()); }},
        {"LevelLayer.ccbi", [] { return static_cast<CCNode*>(LevelLayer::createFromCcbi()); }},
        {"GameScene.ccbi", [] { return GameScene::createFromCcbi(); }},
        {"LevelDetailLayer.ccbi", [] { return static_cast<CCNode*>(LevelDetailLayer::createFromCcbi(1)); }},
        {"GameWinLayer.ccbi", [] { return static_cast<CCNode*>(GameWinLayer::createFromCcbi()); }},
        {"GameFailLayer.ccbi", [] { return static_cast<CCNode*>(GameFailLayer::createFromCcbi()); }},
        {"GameBack.ccbi",
         [] { return static_cast<CCNode*>(GameBackLayer::createFromCcbi(BACK_MODE_OUT_OF_STEPS, &kFinish)); }},
        {"GameSetting.ccbi", [] { return static_cast<CCNode*>(PauseLayer::createFromCcbi()); }},
        {"AddHeartLayer.ccbi", [] { return static_cast<CCNode*>(AddHeartLayer::createFromCcbi()); }},
        {"GetCoinsLayout.ccbi", [] { return static_cast<CCNode*>(GetCoinsLayout::createFromCcbi()); }},
        {"GetFreeCoinsLayout.ccbi", [] { return static_cast<CCNode*>(GetFreeCoinsLayout::createFromCcbi()); }},
        {"NoCoinsLayout.ccbi", [] { return static_cast<CCNode*>(NoCoinsLayout::createFromCcbi()); }},
    };
    return files;
}

// Reads one file through its factory and lets the result go as the end of a frame would; the
// time of the read alone, in ms, or a negative value when the factory gave nothing.
double timedRead(const SceneFile& scene) {
    const Clock::time_point start = Clock::now();
    CCNode* node = scene.read();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (node == nullptr) return -1;
    node->cleanup();  // stops the actions a screen starts on loading, so nothing keeps it alive
    CCPoolManager::sharedPoolManager()->pop();
    return ms;
}

double fileReadMs(const std::string& file) {
    const Clock::time_point start = Clock::now();
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->getFileData(file.c_str(), "rb", &size);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    delete[] bytes;
    return ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The scene files the bundle holds, so that a new one without a factory here is reported.
std::set<std::string> bundleSceneFiles(const std::string& bundle) {
    std::set<std::string> names;
    const std::string folder = bundle + "/Published-iOS";
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".ccbi") == 0) names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    std::string bundle = SCENE_LOAD_BENCH_BUNDLE;
    int runs = 10;
    bench::CommandLine line("scene_load_bench", kUsage, argc, argv);
    while (line.next()) {
        const char* value = nullptr;
        if (line.option("--bundle", value)) {
            bundle = value;
        } else if (line.option("--runs", value)) {
            runs = std::max(1, std::atoi(value));
        } else {
            line.refuse();
        }
    }
    if (line.ends()) return line.status();
    bench::chooseSilentSound();
    bench::QuietTerminal terminal;
    std::FILE* out = terminal.out();
    host::setBundleDirectory(bundle);
    bench::QuietLog quiet;
    setGameLog(&quiet);
    MemoryUserDefaults store;
    store.setBoolForKey("music", false);
    store.setBoolForKey("sound", false);
    GameData::sharedGameData()->setStore(&store);

    if (!bench::openHeadlessView()) return 1;
    AppDelegate app;
    if (!bench::launchGame()) return 1;
    CCDirector* director = CCDirector::sharedDirector();
    director->mainLoop();
    glFinish();
    // An empty scene in its place, so that no screen on the stage keeps a texture in the caches.
    director->replaceScene(CCScene::create());
    for (int i = 0; i < 3; ++i) director->mainLoop();
    glFinish();

    int status = 0;
    std::set<std::string> unread = bundleSceneFiles(bundle);
    for (const SceneFile& scene : sceneFiles()) {
        unread.erase(scene.file);
        // The stage table stays: it is read once per process, by whichever screen comes first.
        director->purgeCachedData();
        const double cold = timedRead(scene);
        std::vector<double> warm;
        for (int i = 0; i < runs && cold >= 0; ++i) warm.push_back(timedRead(scene));
        std::vector<double> floor;
        for (int i = 0; i < runs; ++i) floor.push_back(fileReadMs(scene.file));
        if (cold < 0 || std::any_of(warm.begin(), warm.end(), [](double ms) { return ms < 0; })) {
            std::fprintf(out, "scene file %s: not read\n", scene.file);
            status = 1;
            continue;
        }
        // The file's name, then its figures on a line of their own: within 80 columns.
        bench::printWrapped(out, 2, "scene file %s:", scene.file);
        bench::printWrapped(out, 4, "  cold %.3f ms, warm median %.3f ms over %d, file read alone %.3f ms", cold,
                            median(warm), runs, median(floor));
    }
    for (const std::string& name : unread) {
        std::fprintf(out, "scene file %s: no factory in this benchmark\n", name.c_str());
        status = 1;
    }
    std::fflush(out);

    bench::shutDownGame();
    return status;
}
