// The soak's bot player: one decision per turn on whatever the screen shows, taps at the world
// centre of the button it chooses, swipes on the board, and a life-cycle event now and then.
#include "SoakPlayer.h"

#include "AppController.h"
#include "BoardModel.h"
#include "CCArray.h"
#include "CCDirector.h"
#include "CCMenu.h"
#include "CCNode.h"
#include "CCObject.h"
#include "CCScene.h"
#include "CCScrollView.h"
#include "GameData.h"
#include "GuideSteps.h"
#include "HostClock.h"
#include "HostOpenAL.h"
#include "dialogs/AddHeartLayer.h"
#include "dialogs/DialogLayer.h"
#include "dialogs/GameBackLayer.h"
#include "dialogs/GameFailLayer.h"
#include "dialogs/GameWinLayer.h"
#include "dialogs/GetCoinsLayout.h"
#include "dialogs/GetFreeCoinsLayout.h"
#include "dialogs/LevelDetailLayer.h"
#include "dialogs/NoCoinsLayout.h"
#include "dialogs/PauseLayer.h"
#include "screens/GameScene.h"
#include "screens/GuideLayer.h"
#include "screens/LevelLayer.h"
#include "screens/MainScene.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The run's last virtual seconds: back to the title screen, where the last count is taken.
constexpr double kBackToTitleSeconds = 3;
// The least time on the title screen before that count, should the bot's last step run late.
constexpr double kTitleSettleSeconds = 1;

// Every node below root (root first) in drawing order: children sorted by z order, then by
// arrival, the order the director draws them.
void collectInDrawingOrder(CCNode* root, std::vector<CCNode*>& out) {
    if (root == nullptr || !root->isVisible()) {
        return;
    }
    out.push_back(root);
    CCArray* children = root->getChildren();
    if (children == nullptr) {
        return;
    }
    std::vector<CCNode*> sorted;
    for (unsigned int i = 0; i < children->count(); ++i) {
        sorted.push_back(static_cast<CCNode*>(children->objectAtIndex(i)));
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](CCNode* a, CCNode* b) {
        if (a->getZOrder() != b->getZOrder()) {
            return a->getZOrder() < b->getZOrder();
        }
        return a->getOrderOfArrival() < b->getOrderOfArrival();
    });
    for (CCNode* child : sorted) {
        collectInDrawingOrder(child, out);
    }
}

// The node of type T drawn last (the one on top), or null.
template <class T>
T* topmost(const std::vector<CCNode*>& nodes) {
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (T* typed = dynamic_cast<T*>(*it)) {
            return typed;
        }
    }
    return nullptr;
}

// A dialog's button with the given tag, or null.
CCNode* dialogButton(DialogLayer* dialog, int tag) {
    CCArray* buttons = dialog->getButtons();
    for (unsigned int i = 0; buttons != nullptr && i < buttons->count(); ++i) {
        auto* button = static_cast<CCNode*>(buttons->objectAtIndex(i));
        if (button->getTag() == tag && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

CCNode* dialogButtonAt(DialogLayer* dialog, unsigned int index) {
    CCArray* buttons = dialog->getButtons();
    if (buttons == nullptr || index >= buttons->count()) {
        return nullptr;
    }
    return static_cast<CCNode*>(buttons->objectAtIndex(index));
}

std::string formatPoint(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// A line of the report that lists `items` after `heading` ("none" for no item), carried on over
// lines of its own so that each fits 80 columns.
void printList(std::FILE* out, const std::string& heading, const std::vector<std::string>& items) {
    const std::string carried = "soak:  ";
    std::string line = heading + (items.empty() ? " none" : "");
    for (const std::string& item : items) {
        if (line.size() + 1 + item.size() > 80 && line != carried) {
            std::fprintf(out, "%s\n", line.c_str());
            line = carried;
        }
        line += " " + item;
    }
    std::fprintf(out, "%s\n", line.c_str());
}

long peakResidentKiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

SoakPlayer::SoakPlayer(Options options)
    : m_options(std::move(options)), m_random(m_options.seed), m_events(m_options.eventEverySeconds, m_random) {}

SoakPlayer::~SoakPlayer() {
    if (m_trace != nullptr) {
        std::fclose(m_trace);
    }
}

bool SoakPlayer::isErrorLine(const std::string& line) {
    // The engine log has no levels: a failure is told by the words the error policy and the
    // game's fall-backs use ("cannot load 'x.png'", "OpenGL error", "assertion failed", ...).
    static const char* const kMarkers[] = {"cannot ",  "error",      "Error",        "failed",         "failure",
                                           "WARNING",  "Unexpected", "not right ",   "is missing",     "no corresponding",
                                           "not in the bundle", "stays unbound", "is not opened", "out of memory"};
    for (const char* marker : kMarkers) {
        if (line.find(marker) != std::string::npos) {
            return true;
        }
    }
    return false;
}

double SoakPlayer::now() const {
    return static_cast<double>(engine::host::clock().nowMicroseconds()) / 1e6;
}

void SoakPlayer::trace(const std::string& line) {
    if (m_trace == nullptr) {
        return;
    }
    if (m_framesSinceTrace > 0) {
        std::fprintf(m_trace, "frames %d\n", m_framesSinceTrace);
        m_framesSinceTrace = 0;
    }
    std::fprintf(m_trace, "%s\n", line.c_str());
}

void SoakPlayer::takeLogLines() {
    // Read after every few frames, far fewer lines than the history keeps.
    const engine::LogHistory& log = m_program->logHistory();
    m_logSeen = std::max(m_logSeen, log.firstKept());
    if (m_logSeen == log.total()) {
        return;
    }
    // A machine without a sound device is no failure of the game: the lines that said so (once a
    // run) are counted apart.
    const std::vector<std::string> absentDevice = engine::host::al::absentDeviceReport();
    for (; m_logSeen < log.total(); ++m_logSeen) {
        const std::string& line = log.line(m_logSeen);
        if (std::find(absentDevice.begin(), absentDevice.end(), line) != absentDevice.end()) {
            ++m_figures.absentDeviceLines;
        } else if (isErrorLine(line)) {
            ++m_figures.errorLines[line];
        }
    }
}

bool SoakPlayer::frames(int count) {
    for (int i = 0; i < count; ++i) {
        if (!m_program->runFrame()) {
            return false;
        }
        ++m_framesSinceTrace;
    }
    takeLogLines();
    return true;
}

bool SoakPlayer::waitInPlay(double seconds) {
    return wait(std::min(seconds, m_playEnd - now()));
}

bool SoakPlayer::wait(double seconds) {
    const double end = now() + seconds;
    while (now() < end) {
        if (!frames(1)) {
            return false;
        }
    }
    return true;
}

bool SoakPlayer::tap(float x, float y, const char* what) {
    trace("tap " + formatPoint(x) + " " + formatPoint(y) + "  # " + what);
    m_program->sendTouch(host::HostEvent::Type::TouchBegan, x, y);
    if (!m_program->runFrame()) {
        return false;
    }
    m_program->sendTouch(host::HostEvent::Type::TouchEnded, x, y);
    if (!m_program->runFrame()) {
        return false;
    }
    return true;
}

bool SoakPlayer::tapNode(CCNode* node, const char* what) {
    if (node == nullptr) {
        return frames(1);
    }
    const CCSize size = node->getContentSize();
    const CCPoint centre = node->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
    return tap(centre.x, centre.y, what);
}

bool SoakPlayer::swipe(float x1, float y1, float x2, float y2) {
    trace("swipe " + formatPoint(x1) + " " + formatPoint(y1) + " " + formatPoint(x2) + " " + formatPoint(y2));
    using Type = host::HostEvent::Type;
    m_program->sendTouch(Type::TouchBegan, x1, y1);
    const int steps = 12;  // 0.2 s at 60 frames a second, as the script harness swipes
    for (int i = 1; i <= steps; ++i) {
        if (!m_program->runFrame()) {
            return false;
        }
        const float t = static_cast<float>(i) / steps;
        m_program->sendTouch(Type::TouchMoved, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
    }
    m_program->sendTouch(Type::TouchEnded, x2, y2);
    return m_program->runFrame();
}

bool SoakPlayer::lifeCycleEvent() {
    AppController& controller = m_program->controller();
    std::uniform_int_distribution<int> pick(0, 2);
    switch (pick(m_random)) {
        case 0: {
            // Away for up to a minute: the hearts clock runs on and the game must take up where it
            // was, while the hour stays mostly play (stays of minutes made the background most of it).
            std::uniform_real_distribution<double> away(1, 60);
            const double drawn = std::round(away(m_random));
            trace("background");
            controller.applicationWillResignActive();
            controller.applicationDidEnterBackground();
            if (!frames(2)) {
                return false;
            }
            // A stay that would pass the end of the play is cut there, to the whole seconds left
            // (the rest of a second is played).
            const double seconds = std::clamp(std::floor(m_playEnd - now()), 0.0, drawn);
            trace("jump " + formatPoint(static_cast<float>(seconds)));
            m_program->virtualClock()->advanceSeconds(seconds);
            trace("foreground");
            controller.applicationWillEnterForeground();
            controller.applicationDidBecomeActive();
            ++m_figures.lifeCycleEvents["background"];
            return frames(2);
        }
        case 1:
            trace("resign");
            controller.applicationWillResignActive();
            if (!waitInPlay(2)) {
                return false;
            }
            trace("activate");
            controller.applicationDidBecomeActive();
            ++m_figures.lifeCycleEvents["resign"];
            return frames(2);
        default:
            trace("memory-warning");
            controller.applicationDidReceiveMemoryWarning();
            ++m_figures.lifeCycleEvents["memory-warning"];
            return frames(2);
    }
}

bool SoakPlayer::onDialog(DialogLayer* dialog) {
    // How many turns in a row this dialog has been on top (from 0).
    if (dialog != m_lastDialog) {
        m_lastDialog = dialog;
        m_dialogVisits = 0;
    } else {
        ++m_dialogVisits;
    }
    const int visit = m_dialogVisits;
    GameData* data = GameData::sharedGameData();
    std::uniform_real_distribution<double> chance(0, 1);
    // A dialog still opening (or a purchase on its way) is left alone for a moment.
    if (visit % 3 != 0) {
        return frames(20);
    }
    const int attempt = visit / 3;
    if (dynamic_cast<LevelDetailLayer*>(dialog) != nullptr) {
        return tapNode(dialogButton(dialog, attempt == 0 ? DETAIL_BTN_START : DETAIL_BTN_CLOSE), "start the level");
    }
    if (dynamic_cast<GameWinLayer*>(dialog) != nullptr) {
        if (attempt == 0) {
            ++m_figures.wins;
        }
        return tapNode(dialogButton(dialog, attempt == 0 ? WIN_BTN_NEXT : WIN_BTN_CLOSE), "next level");
    }
    if (dynamic_cast<GameFailLayer*>(dialog) != nullptr) {
        if (attempt == 0) {
            ++m_figures.losses;
        }
        const bool retry = attempt == 0 && data->getLife() > 0 && chance(m_random) < 0.7;
        return tapNode(dialogButton(dialog, retry ? FAIL_BTN_RETRY : FAIL_BTN_CLOSE), retry ? "retry" : "close");
    }
    if (auto* back = dynamic_cast<GameBackLayer*>(dialog)) {
        if (back->getMode() == BACK_MODE_OUT_OF_STEPS) {
            const bool buy = attempt == 0 && data->getCoins() >= 15 && chance(m_random) < 0.5;
            return tapNode(dialogButton(dialog, buy ? BACK_BTN_CONFIRM : BACK_BTN_GIVE_UP),
                           buy ? "five more moves" : "give up");
        }
        return tapNode(dialogButton(dialog, BACK_BTN_CLOSE), "stay in the level");
    }
    if (dynamic_cast<AddHeartLayer*>(dialog) != nullptr) {
        return tapNode(dialogButton(dialog, attempt == 0 ? HEART_BTN_ONE : HEART_BTN_CLOSE), "buy a heart");
    }
    if (dynamic_cast<NoCoinsLayout*>(dialog) != nullptr) {
        // The first time to the shop, later no.
        return tapNode(dialogButtonAt(dialog, attempt == 0 ? 0 : 1), attempt == 0 ? "to the shop" : "no shop");
    }
    if (dynamic_cast<GetCoinsLayout*>(dialog) != nullptr) {
        if (attempt == 0) {
            std::uniform_int_distribution<int> pack(SHOP_BTN_PACK_1, SHOP_BTN_PACK_4);
            ++m_figures.purchases;
            if (!tapNode(dialogButton(dialog, pack(m_random)), "buy a coin pack")) {
                return false;
            }
            // The store answers about a second later.
            return waitInPlay(2);
        }
        return tapNode(dialogButton(dialog, SHOP_BTN_CLOSE), "close the shop");
    }
    if (dynamic_cast<PauseLayer*>(dialog) != nullptr) {
        return tapNode(dialogButton(dialog, PAUSE_BTN_CLOSE), "close the settings");
    }
    if (dynamic_cast<GetFreeCoinsLayout*>(dialog) != nullptr) {
        return tapNode(dialogButton(dialog, FREE_BTN_CLOSE), "close free coins");
    }
    CCNode* close = dialogButton(dialog, 0);
    return tapNode(close != nullptr ? close : dialogButtonAt(dialog, 0), "close a dialog");
}

bool SoakPlayer::onBoard(GameScene* scene) {
    BoardModel* model = scene->model();
    if (scene != m_lastBoard) {
        m_lastBoard = scene;
        ++m_figures.levelsStarted;
    }
    if (model == nullptr || !model->hasShowIn || !model->isSettled() || model->swapping || model->poping) {
        return frames(10);
    }
    const CCPoint origin = scene->boardOrigin();
    const float cell = 40.0f * scene->boardScale();
    auto centre = [&](int x, int y) { return CCPoint(origin.x + (x + 0.5f) * cell, origin.y + (y + 0.5f) * cell); };
    if (GuideLayer* guide = scene->getGuideLayer(); guide != nullptr && guide->isGuiding() && guide->steps().hasItem) {
        const GuideItem& item = guide->steps().currentItem;
        if (!item.handVisible) {
            return tap(160, 240, "next tip") && frames(30);
        }
        const CCPoint from = centre(item.handX, item.handY);
        const float dx = item.handState == 1 ? 50.0f : 0.0f;
        const float dy = item.handState == 2 ? 50.0f : 0.0f;
        ++m_figures.movesPlayed;
        return swipe(from.x, from.y, from.x + dx, from.y + dy) && frames(30);
    }
    const std::vector<BoardSwap> swaps = model->possibleSwaps();
    if (swaps.empty()) {
        return frames(30);
    }
    std::uniform_int_distribution<size_t> pick(0, swaps.size() - 1);
    const BoardSwap& swap = swaps[pick(m_random)];
    const CCPoint from = centre(swap.x1, swap.y1);
    const CCPoint to = centre(swap.x2, swap.y2);
    // 50 points toward the neighbour: past the 40-point threshold wherever the touch lands.
    const float dx = to.x > from.x ? 50.0f : to.x < from.x ? -50.0f : 0.0f;
    const float dy = to.y > from.y ? 50.0f : to.y < from.y ? -50.0f : 0.0f;
    ++m_figures.movesPlayed;
    return swipe(from.x, from.y, from.x + dx, from.y + dy) && frames(30);
}

bool SoakPlayer::onLevelMap(LevelLayer* map) {
    if (now() >= m_nextSample) {
        m_nextSample = now() + 300;
        trace("memory-warning  # sample the live objects");
        m_program->controller().applicationDidReceiveMemoryWarning();
        if (!frames(2)) {
            return false;
        }
        m_figures.mapSamples.push_back(detail::liveObjectCount());
    }
    GameData* data = GameData::sharedGameData();
    const int level = std::clamp(data->getMaxLevel(), 1, LevelLayer::kPlayableLevels);
    const int page = (level - 1) / LevelLayer::kLevelsPerPage;
    m_figures.highestLevel = std::max(m_figures.highestLevel, level);
    if (map->getCurPage() != page) {
        const bool next = map->getCurPage() < page;
        return swipe(next ? 250.0f : 150.0f, 240.0f, next ? 150.0f : 250.0f, 240.0f) && frames(30);
    }
    extension::CCScrollView* view = map->getScrollView();
    CCNode* container = view != nullptr ? view->getContainer() : nullptr;
    CCNode* button = container != nullptr ? container->getChildByTag(level - 1) : nullptr;
    if (button == nullptr) {
        return frames(10);
    }
    const CCPoint centre = button->getParent()->convertToWorldSpace(button->getPosition());
    return tap(centre.x, centre.y, "the newest level") && frames(20);
}

bool SoakPlayer::onTitle(MainScene* title) {
    CCMenu* menu = title->getMenu();
    CCNode* play = menu != nullptr ? menu->getChildByTag(MAIN_MENU_PLAY) : nullptr;
    if (play == nullptr) {
        return frames(10);
    }
    const CCPoint centre = play->getParent()->convertToWorldSpace(play->getPosition());
    return tap(centre.x, centre.y, "play") && frames(10);
}

bool SoakPlayer::step() {
    while (now() < m_playEnd && m_events.due(now())) {
        const double before = now();
        if (!lifeCycleEvent()) {
            return false;
        }
        m_events.eventTook(now() - before);
    }
    CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
    std::vector<CCNode*> nodes;
    collectInDrawingOrder(scene, nodes);
    if (DialogLayer* dialog = topmost<DialogLayer>(nodes); dialog != nullptr && dialog->isRunning()) {
        return onDialog(dialog);
    }
    if (GameScene* board = topmost<GameScene>(nodes)) {
        return onBoard(board);
    }
    if (LevelLayer* map = topmost<LevelLayer>(nodes)) {
        return onLevelMap(map);
    }
    if (MainScene* title = topmost<MainScene>(nodes)) {
        return onTitle(title);
    }
    // A scene on its way in.
    return frames(5);
}

bool SoakPlayer::goToTitle(double end) {
    // Done as a player who closes the game would not: the title screen replaces whatever runs, so
    // the same screen is measured at the start and at the end.
    trace("# back to the title screen");
    CCDirector::sharedDirector()->replaceScene(MainScene::scene());
    return wait(std::max(kTitleSettleSeconds, end - now()));
}

int SoakPlayer::run(GameProgram& program) {
    m_program = &program;
    if (!m_options.tracePath.empty()) {
        m_trace = std::fopen(m_options.tracePath.c_str(), "w");
        if (m_trace == nullptr) {
            std::fprintf(stderr, "soak: cannot write the trace '%s'\n", m_options.tracePath.c_str());
            return 1;
        }
    }
    const double start = now();
    const int startFrames = program.framesDrawn();
    // The title screen with the caches purged, as at the end.
    if (!frames(2)) {
        return 1;
    }
    program.controller().applicationDidReceiveMemoryWarning();
    if (!frames(2)) {
        return 1;
    }
    m_figures.objectsAtStart = detail::liveObjectCount();
    m_events.start(now());
    // The run ends at the minutes asked for: its last seconds go back to the title screen, and
    // no wait of the play passes the play's end.
    const double end = start + m_options.minutes * 60;
    m_playEnd = std::max(start, end - kBackToTitleSeconds);
    while (now() < m_playEnd) {
        if (!step()) {
            std::fprintf(stderr, "soak: the game ended after %.0f virtual seconds\n", now() - start);
            return 1;
        }
    }
    if (!goToTitle(end)) {
        return 1;
    }
    program.controller().applicationDidReceiveMemoryWarning();
    if (!frames(2)) {
        return 1;
    }
    m_figures.objectsAtEnd = detail::liveObjectCount();
    m_figures.framesDrawn = program.framesDrawn() - startFrames;
    m_figures.virtualSeconds = now() - start;
    m_figures.playSeconds = m_events.playedSeconds(now());
    m_figures.peakResidentKiB = peakResidentKiB();
    m_figures.highestLevel = std::max(m_figures.highestLevel, GameData::sharedGameData()->getMaxLevel());
    trace("# end");
    return 0;
}

void SoakPlayer::printReport(const Figures& f, std::FILE* out) {
    std::fprintf(out, "soak: %.0f virtual seconds (%.0f of play), %d frames drawn\n", f.virtualSeconds, f.playSeconds,
                 f.framesDrawn);
    std::fprintf(out, "soak: levels started %d, won %d, lost %d, moves %d, highest level %d\n", f.levelsStarted,
                 f.wins, f.losses, f.movesPlayed, f.highestLevel);
    std::fprintf(out, "soak: coin packs bought %d\n", f.purchases);
    std::vector<std::string> events;
    for (const auto& [name, count] : f.lifeCycleEvents) {
        events.push_back(name + " " + std::to_string(count));
    }
    printList(out, "soak: life-cycle events:", events);
    std::fprintf(out, "soak: live engine objects on the title screen, start -> end: %u -> %u (%+d)\n",
                 f.objectsAtStart, f.objectsAtEnd,
                 static_cast<int>(f.objectsAtEnd) - static_cast<int>(f.objectsAtStart));
    std::vector<std::string> samples;
    for (unsigned int count : f.mapSamples) {
        samples.push_back(std::to_string(count));
    }
    printList(out, "soak: live engine objects on the level map, at most every 5 virtual minutes:", samples);
    std::fprintf(out, "soak: peak resident memory %.1f MiB\n", static_cast<double>(f.peakResidentKiB) / 1024.0);
    if (f.absentDeviceLines > 0) {
        std::fprintf(out, "soak: no sound output device: %d log line(s) said so, not counted as failures\n",
                     f.absentDeviceLines);
    }
    int errors = 0;
    for (const auto& entry : f.errorLines) {
        errors += entry.second;
    }
    std::fprintf(out, "soak: %d failure line(s) in the log, %zu distinct\n", errors, f.errorLines.size());
    for (const auto& [line, count] : f.errorLines) {
        std::fprintf(out, "soak:   %dx %s\n", count, line.c_str());
    }
}
