// Executing script commands.
#include "ScriptRunner.h"

#include "AccelerometerDispatcher.h"
#include "AppController.h"
#include "CCArray.h"
#include "CCDirector.h"
#include "CCLabelProtocol.h"
#include "CCNode.h"
#include "CCScene.h"
#include "CCUserDefault.h"
#include "GameProgram.h"
#include "HostDefaultsStore.h"
#include "HostFiles.h"
#include "HostLog.h"
#include "PlatformSimpleAudioEngine.h"
#include "ServicesJournal.h"

#include <jansson.h>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace engine {
namespace {

// A journal line as it reads, with its escaped characters (Chinese texts) written out.
std::string readableJournalLine(const std::string& line) {
    json_error_t error;
    // A line that is not JSON comes back unchanged.
    json_t* value = json_loads(line.c_str(), 0, &error);
    if (value == nullptr) {
        return line;
    }
    char* text = json_dumps(value, JSON_COMPACT | JSON_PRESERVE_ORDER);
    json_decref(value);
    std::string readable = text != nullptr ? text : line;
    std::free(text);
    return readable;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The class a node was made as, without its namespace: "engine::CCSprite" reads "CCSprite".
std::string className(CCNode* node) {
    // typeid on the dereferenced node gives its dynamic class, because CCNode is polymorphic,
    // rather than CCNode itself.
    const char* mangled = typeid(*node).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // When demangling fails, the raw mangled name is used as it is.
    std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free(demangled);
    // Template names are kept whole, because their arguments can hold a '::' of their own and
    // cutting at the last one would split them.
    if (name.find('<') == std::string::npos) {
        const size_t colons = name.rfind("::");
        if (colons != std::string::npos) {
            name = name.substr(colons + 2);
        }
    }
    return name;
}

// What a walk of the scene found of one class: the visible nodes (the node and every ancestor
// visible) and their z orders, and how many there were in all.
struct NodeCensus {
    // visible counts the matches that are shown, and visibleAtZ those of them at the command's z.
    // hidden counts the matches whose node or some ancestor is hidden.
    int visible = 0;
    int visibleAtZ = 0;
    int hidden = 0;
    std::vector<int> zOrders;  // of the visible ones
};

// The scene is passed with ancestorsVisible true, and each child gets its parent's result.
void countNodes(CCNode* node, bool ancestorsVisible, const ScriptCommand& command, NodeCensus& census) {
    // Visibility is inherited: a visible node under a hidden parent counts as hidden.
    const bool visible = ancestorsVisible && node->isVisible();
    // The class name must match exactly, so a node of a class derived from the named one does not
    // count.
    if (className(node) == command.text) {
        if (visible) {
            ++census.visible;
            census.zOrders.push_back(node->getZOrder());
            if (command.hasZ && node->getZOrder() == command.z) {
                ++census.visibleAtZ;
            }
        } else {
            ++census.hidden;
        }
    }
    CCArray* children = node->getChildren();
    if (children == nullptr) {
        return;
    }
    // Hidden subtrees are still walked, so their matches add to hidden.
    for (unsigned int i = 0; i < children->count(); ++i) {
        countNodes(static_cast<CCNode*>(children->objectAtIndex(i)), visible, command, census);
    }
}

}  // namespace

ScriptRunner::ScriptRunner(GameProgram& program, const GameScript& script, std::string scriptName,
                           std::string screenshots)
    : m_program(program), m_script(script), m_scriptName(std::move(scriptName)), m_screenshots(std::move(screenshots)) {
    // A trailing '/' lets paths be built by joining strings: folder "shots" and name "a" give
    // "shots/a.png". An empty folder stays empty, so its screenshots are written relative to the
    // working directory.
    if (!m_screenshots.empty() && m_screenshots.back() != '/') {
        m_screenshots.push_back('/');
    }
    // Counts the atomic writes of files directly in the user data folder, keyed by file name. The
    // mutex guards the map because the values store writes on a thread of its own.
    host::setAtomicWriteObserver([this](const std::string& path) {
        const std::string folder = host::userDataDirectory();
        // compare checks the folder prefix. A '/' after that prefix means a subfolder, whose files
        // are not counted.
        if (path.compare(0, folder.size(), folder) != 0 || path.find('/', folder.size()) != std::string::npos) {
            return;
        }
        std::lock_guard<std::mutex> lock(m_writesMutex);
        ++m_writes[path.substr(folder.size())];
    });
}

ScriptRunner::~ScriptRunner() {
    // The observer captures this, so it is cleared before the runner goes away.
    host::setAtomicWriteObserver(nullptr);
}

int ScriptRunner::run() {
    for (const ScriptCommand& command : m_script.commands()) {
        // A quit, or a closed window, ends the run after that command with status 0.
        if (m_quit) {
            break;
        }
        if (!execute(command)) {
            // The report reads "<script>:<line>: <line as written>: <reason>". The writes are
            // reported as on success, and the status is 1.
            std::fprintf(stderr, "%s:%d: %s: %s\n", m_scriptName.c_str(), command.line, command.source.c_str(),
                         m_failure.c_str());
            std::fflush(stderr);
            reportWrites();
            return 1;
        }
    }
    reportWrites();
    return 0;
}

void ScriptRunner::reportWrites() {
    // The values store writes on a thread of its own: its writes of the run so far count too.
    host::defaultsStore().waitForWrites();
    std::string written;
    {
        std::lock_guard<std::mutex> lock(m_writesMutex);
        for (const auto& [name, count] : m_writes) {
            written += (written.empty() ? "" : ", ") + name + " " + std::to_string(count);
        }
    }
    host::hostLog("script: data files written: %s", written.empty() ? "none" : written.c_str());
}

// Stops at the first frame the game refuses. A count of 0 draws nothing and passes.
bool ScriptRunner::frames(int count) {
    for (int i = 0; i < count; ++i) {
        if (!m_program.runFrame()) {
            m_failure = "the game has ended";
            return false;
        }
    }
    return true;
}

bool ScriptRunner::execute(const ScriptCommand& command) {
    using Kind = ScriptCommand::Kind;
    using Type = host::HostEvent::Type;
    // Only quit and expect ended are allowed once the game has ended; every other command fails at
    // once.
    if (command.kind != Kind::Quit && command.kind != Kind::ExpectEnded && m_program.hasEnded()) {
        m_failure = "the game has ended";
        return false;
    }
    AppController& controller = m_program.controller();
    switch (command.kind) {
        case Kind::Frames:
            return frames(command.count);
        case Kind::Wait: {
            // Frames until the time has passed; the frame period is the director's at each frame.
            if (host::VirtualClock* clock = m_program.virtualClock()) {
                // The target time is fixed before the first frame. Frames are then drawn until the
                // virtual clock reaches it, each frame moving the clock on by however long that
                // frame takes.
                const int64_t end =
                    clock->nowMicroseconds() + static_cast<int64_t>(std::llround(command.seconds * 1e6));
                while (clock->nowMicroseconds() < end) {
                    if (!frames(1)) {
                        return false;
                    }
                }
                return true;
            }
            // With a real clock the count is rounded up. At 1/60 s, 0.5 s gives 30 frames and 0.51
            // s gives 31.
            const int count = static_cast<int>(std::ceil(command.seconds / m_program.framePeriod()));
            return frames(count);
        }
        case Kind::Jump:
            if (host::VirtualClock* clock = m_program.virtualClock()) {
                // Only the clock moves and no frame is drawn, so the game sees the jump on its
                // next frame.
                clock->advanceSeconds(command.seconds);
                return true;
            }
            m_failure = "the clock is real: jumps need --virtual-clock";
            return false;
        case Kind::Tap:
            // The press and the release each get a frame to be handled, so a tap draws two frames.
            m_program.sendTouch(Type::TouchBegan, static_cast<float>(command.x), static_cast<float>(command.y));
            if (!frames(1)) {
                return false;
            }
            m_program.sendTouch(Type::TouchEnded, static_cast<float>(command.x), static_cast<float>(command.y));
            return frames(1);
        case Kind::Swipe: {
            m_program.sendTouch(Type::TouchBegan, static_cast<float>(command.x), static_cast<float>(command.y));
            // One move is sent per frame. For example, 0.2 s at 1/60 s gives 12 steps, each moving
            // 1/12 of the way, and the last lands on x2, y2. A duration that rounds to zero still
            // takes one step. The release and its frame bring the total to steps + 1 frames.
            const int steps = std::max(1, static_cast<int>(std::lround(command.seconds / m_program.framePeriod())));
            for (int i = 1; i <= steps; ++i) {
                if (!frames(1)) {
                    return false;
                }
                const double t = static_cast<double>(i) / steps;
                m_program.sendTouch(Type::TouchMoved, static_cast<float>(command.x + (command.x2 - command.x) * t),
                                    static_cast<float>(command.y + (command.y2 - command.y) * t));
            }
            m_program.sendTouch(Type::TouchEnded, static_cast<float>(command.x2), static_cast<float>(command.y2));
            return frames(1);
        }
        case Kind::Touch: {
            const Type type = command.word == "down"   ? Type::TouchBegan
                              : command.word == "move" ? Type::TouchMoved
                                                       : Type::TouchEnded;
            // No frame is drawn here; the script's next frames deliver the event.
            m_program.sendTouch(type, static_cast<float>(command.x), static_cast<float>(command.y));
            return true;
        }
        case Kind::Background:
            // What minimising does: the application resigns, then goes to the background.
            controller.applicationWillResignActive();
            controller.applicationDidEnterBackground();
            return true;
        case Kind::Foreground:
            controller.applicationWillEnterForeground();
            controller.applicationDidBecomeActive();
            return true;
        case Kind::Resign:
            controller.applicationWillResignActive();
            return true;
        case Kind::Activate:
            controller.applicationDidBecomeActive();
            return true;
        case Kind::MemoryWarning:
            controller.applicationDidReceiveMemoryWarning();
            return true;
        case Kind::OpenUrl:
            controller.openURL(command.text, "script");
            return true;
        case Kind::Alert:
            if (!controller.clickAlertButton(command.count)) {
                m_failure = "no alert with a button " + std::to_string(command.count) + " is shown";
                return false;
            }
            return true;
        case Kind::Store:
            // The word is approve, cancel or fail, as parsing allowed.
            if (!controller.resolvePendingPurchase(command.word)) {
                m_failure = "no purchase is waiting for the store";
                return false;
            }
            return true;
        case Kind::Tilt: {
            CCAcceleration sample;
            sample.x = command.x;
            sample.y = command.y;
            // The tilt's z was parsed into the seconds field.
            sample.z = command.seconds;
            AccelerometerDispatcher::sharedAccelerometerDispather()->accelerometerDidAccelerate(
                sample, controller.viewController()->interfaceOrientation());
            return true;
        }
        case Kind::Text: {
            host::HostEvent event;
            event.type = Type::TextInput;
            event.text = command.text;
            m_program.sendWindowEvent(event);
            return true;
        }
        case Kind::Screenshot: {
            // The name was checked when parsed, so the file stays inside the screenshots folder.
            const std::string path = m_screenshots + command.text + ".png";
            if (!m_program.captureFrame(path)) {
                m_failure = "cannot write " + path;
                return false;
            }
            return true;
        }
        case Kind::ExpectLog:
            return expectLog(command);
        case Kind::ExpectJournal:
            return expectJournal(command);
        case Kind::ExpectValue:
            return expectValue(command);
        case Kind::ExpectNode:
            return expectNode(command);
        case Kind::ExpectText:
            return expectText(command);
        case Kind::ExpectMusic:
            return expectMusic(command);
        case Kind::ExpectEnded:
            return expectEnded(command);
        case Kind::AwaitLog:
            return awaitLog(command);
        case Kind::AwaitNode:
            return awaitNode(command);
        case Kind::SetValue:
            return setValue(command);
        case Kind::Click:
            // Through the window's events: press, a frame to take it, release, a frame.
            if (!m_program.queueClick(true, static_cast<float>(command.x), static_cast<float>(command.y)) ||
                !frames(1) ||
                !m_program.queueClick(false, static_cast<float>(command.x), static_cast<float>(command.y))) {
                // If a frame failed, it has already set its reason. Otherwise the click could not
                // be queued.
                if (m_failure.empty()) {
                    m_failure = "there is no view to click";
                }
                return false;
            }
            return frames(1);
        case Kind::Drag: {
            // A press, one motion a frame with the button held, a release: all through the window's
            // events, as a mouse dragged across the window sends them.
            const auto x = [&](double t) { return static_cast<float>(command.x + (command.x2 - command.x) * t); };
            const auto y = [&](double t) { return static_cast<float>(command.y + (command.y2 - command.y) * t); };
            // As with swipe, there are round(seconds / period) steps, at least one. Each step is
            // one motion and one frame, and the press and the release each get a frame too.
            const int steps = std::max(1, static_cast<int>(std::lround(command.seconds / m_program.framePeriod())));
            bool sent = m_program.queueClick(true, x(0), y(0)) && frames(1);
            for (int i = 1; sent && i <= steps; ++i) {
                const double t = static_cast<double>(i) / steps;
                sent = m_program.queueMouseMotion(x(t), y(t)) && frames(1);
            }
            if (!sent || !m_program.queueClick(false, x(1), y(1))) {
                if (m_failure.empty()) {
                    m_failure = "there is no view to drag on";
                }
                return false;
            }
            return frames(1);
        }
        case Kind::CloseWindow: {
            // The close request arrives with the next frame's events and ends the game; the run
            // then ends as with quit.
            m_program.queueCloseRequest();
            // The close gets up to ten frames to take effect. runFrame's result is not needed,
            // because hasEnded is checked each time.
            for (int i = 0; i < 10 && !m_program.hasEnded(); ++i) {
                m_program.runFrame();
            }
            if (!m_program.hasEnded()) {
                m_failure = "the game goes on after its window was closed";
                return false;
            }
            m_quit = true;
            return true;
        }
        case Kind::Back:
            m_program.pressBack();
            return true;
        case Kind::Quit:
            m_quit = true;
            return true;
    }
    return true;
}

bool ScriptRunner::expectLog(const ScriptCommand& command) {
    // Counted over the whole run: the program watches every text of the script's log expectations.
    const LogHistory& log = m_program.logHistory();
    // A count of -1 means at least one; any other count must match exactly. For example, expect
    // log "x" 0 passes only if no log line so far contains "x".
    const int found = log.count(command.text);
    if (command.count < 0 ? found > 0 : found == command.count) {
        return true;
    }
    m_failure = "seen " + std::to_string(found) + " log line(s) with " + quoted(command.text);
    // The failure adds the last log line, or says the log is empty, so the report shows what the
    // game was doing.
    m_failure += log.total() == 0 ? "; the log is empty" : "; the last log line: " + quoted(log.last());
    return false;
}

bool ScriptRunner::expectJournal(const ScriptCommand& command) {
    int found = 0;
    std::string last;
    for (const std::string& line : host::ServicesJournal::runLines()) {
        last = readableJournalLine(line);
        // Both the raw line and its readable form are searched, so a text with real characters
        // matches a line that escapes them.
        if (line.find(command.text) != std::string::npos || last.find(command.text) != std::string::npos) {
            ++found;
        }
    }
    if (command.count < 0 ? found > 0 : found == command.count) {
        return true;
    }
    m_failure = "seen " + std::to_string(found) + " journal line(s) with " + quoted(command.text);
    // last is the final journal line of the run, whether or not it matched.
    m_failure += last.empty() ? "; the journal of this run is empty" : "; the last journal line: " + last;
    return false;
}

bool ScriptRunner::expectValue(const ScriptCommand& command) {
    const std::optional<host::DefaultsValue> value = host::defaultsStore().get(command.word);
    std::string seen = "nothing";
    bool matches = false;
    if (value) {
        // A boolean matches true or false, or 1 or 0. A number matches only its exact decimal
        // text, so "07" does not match 7.
        if (value->kind == host::DefaultsValue::Kind::Bool) {
            seen = value->boolValue() ? "true" : "false";
            matches = command.text == seen || command.text == (value->boolValue() ? "1" : "0");
        } else {
            seen = std::to_string(value->number);
            matches = command.text == seen;
        }
    }
    if (matches) {
        return true;
    }
    m_failure = "the stored value of " + command.word + " is " + seen + ", not " + command.text;
    return false;
}

}  // namespace engine

namespace engine {

bool ScriptRunner::setValue(const ScriptCommand& command) {
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    if (command.isBool) {
        defaults->setBoolForKey(command.word.c_str(), command.integer != 0);
    } else {
        defaults->setIntegerForKey(command.word.c_str(), static_cast<int>(command.integer));
    }
    // Flushed before the read-back, so the check below sees what was written.
    defaults->flush();
    // Read back from the store, so a value that did not reach storage fails here, not later.
    const std::optional<host::DefaultsValue> stored = host::defaultsStore().get(command.word);
    // For a boolean, the stored number is compared with integer, which parsing set to 1 or 0.
    if (!stored || stored->number != command.integer) {
        m_failure = "the value of " + command.word + " was not stored";
        return false;
    }
    return true;
}

bool ScriptRunner::expectNode(const ScriptCommand& command) {
    CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
    NodeCensus census;
    if (scene != nullptr) {
        countNodes(scene, true, command, census);
    }
    // With z, only the visible nodes at that z count; without it, every visible node of the class
    // counts.
    const int found = command.hasZ ? census.visibleAtZ : census.visible;
    // With no scene nothing is found, so expect node X 0 still passes.
    if (command.count < 0 ? found > 0 : found == command.count) {
        return true;
    }
    if (scene == nullptr) {
        m_failure = "no scene is running";
        return false;
    }
    m_failure = "seen " + std::to_string(found) + " visible " + command.text + " node(s)";
    if (command.hasZ) {
        m_failure += " at z " + std::to_string(command.z);
        std::string zs;
        for (const int z : census.zOrders) {
            zs += (zs.empty() ? "" : ", ") + std::to_string(z);
        }
        if (!zs.empty()) {
            // Lists the z of every visible match, so the report shows where they are.
            m_failure += " (visible ones at z " + zs + ")";
        }
    }
    if (census.hidden > 0) {
        m_failure += "; " + std::to_string(census.hidden) + " hidden";
    }
    return false;
}

}  // namespace engine

namespace engine {
namespace {

// The texts of the visible labels (the node and every ancestor visible) under node.
void visibleTexts(CCNode* node, bool ancestorsVisible, std::vector<std::string>& texts) {
    const bool visible = ancestorsVisible && node->isVisible();
    // Unlike countNodes, a hidden subtree is skipped whole.
    if (!visible) {
        return;
    }
    if (auto* label = dynamic_cast<CCLabelProtocol*>(node)) {
        // A label with no string counts as an empty text.
        texts.emplace_back(label->getString() != nullptr ? label->getString() : "");
    }
    CCArray* children = node->getChildren();
    if (children == nullptr) {
        return;
    }
    for (unsigned int i = 0; i < children->count(); ++i) {
        visibleTexts(static_cast<CCNode*>(children->objectAtIndex(i)), visible, texts);
    }
}

}  // namespace

bool ScriptRunner::expectText(const ScriptCommand& command) {
    std::vector<std::string> texts;
    if (CCScene* scene = CCDirector::sharedDirector()->getRunningScene()) {
        visibleTexts(scene, true, texts);
    }
    int found = 0;
    for (const std::string& text : texts) {
        // The text must be equal, not merely contained.
        if (text == command.text) {
            ++found;
        }
    }
    if (command.count < 0 ? found > 0 : found == command.count) {
        return true;
    }
    m_failure = "seen " + std::to_string(found) + " visible label(s) reading " + quoted(command.text) + " among " +
                std::to_string(texts.size());
    std::string shown;
    // At most eight texts are shown, in the order of the tree walk, followed by "..." when there
    // are more.
    for (size_t i = 0; i < texts.size() && i < 8; ++i) {
        shown += (i == 0 ? "" : ", ") + quoted(texts[i]);
    }
    if (!shown.empty()) {
        m_failure += " (" + shown + (texts.size() > 8 ? ", ..." : "") + ")";
    }
    return false;
}

bool ScriptRunner::expectMusic(const ScriptCommand& command) {
    const bool playing = audio::platform::SimpleAudioEngine::sharedEngine()->isBackgroundMusicPlaying();
    if (playing == (command.word == "playing")) {
        return true;
    }
    m_failure = playing ? "the music is playing" : "no music is playing";
    return false;
}

bool ScriptRunner::expectEnded(const ScriptCommand& command) {
    // Frames until the director has ended the game (its loop stops), for at most the time given.
    const double period = m_program.framePeriod();
    // At least one frame is drawn: 1 s at 1/60 s gives 60 frames and 0 s gives one. runFrame is
    // called directly because here the game ending is the hoped-for result, not a failure.
    const int limit = std::max(1, static_cast<int>(std::ceil(command.seconds / period)));
    for (int i = 0; i < limit && !m_program.hasEnded(); ++i) {
        m_program.runFrame();
    }
    if (m_program.hasEnded()) {
        return true;
    }
    m_failure = "the game still runs after " + std::to_string(limit) + " frame(s)";
    return false;
}

}  // namespace engine

namespace engine {

template <typename Happened>
bool ScriptRunner::awaitFrames(const ScriptCommand& command, const Happened& happened, const std::string& what) {
    // The limit is on the clock, as `wait` measures it: the virtual clock when there is one, else
    // the director's frame period (a paused director's frames are longer).
    host::VirtualClock* clock = m_program.virtualClock();
    const int64_t microseconds = static_cast<int64_t>(std::llround(command.seconds * 1e6));
    // end is only used with a virtual clock; without one, the frame limit applies.
    const int64_t end = clock != nullptr ? clock->nowMicroseconds() + microseconds : 0;
    const int limit = std::max(1, static_cast<int>(std::ceil(command.seconds / m_program.framePeriod())));
    int drawn = 0;
    // The condition is checked before any frame is drawn, so one already true passes with 0
    // frames. The limit is checked before each frame: 10 s at 1/60 s allows at most 600 frames.
    while (!happened()) {
        const bool timeUp = clock != nullptr ? clock->nowMicroseconds() >= end : drawn >= limit;
        if (timeUp) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", command.seconds);
            // For example: no new log line with "x" within 10 s (600 frames).
            m_failure = what + " within " + seconds + " s (" + std::to_string(drawn) + " frames)";
            return false;
        }
        if (!frames(1)) {
            return false;
        }
        ++drawn;
    }
    // How long it took: the figure to write a fixed wait from, or to see how much time is left.
    std::printf("%s:%d: %s: after %d frame(s)\n", m_scriptName.c_str(), command.line, command.source.c_str(), drawn);
    return true;
}

bool ScriptRunner::awaitLog(const ScriptCommand& command) {
    // Only lines written from now on count: the log of earlier moves has the same lines.
    const LogHistory& log = m_program.logHistory();
    // The count at the start is the baseline; only lines written after it can satisfy the wait.
    const int before = log.count(command.text);
    return awaitFrames(
        command, [&] { return log.count(command.text) > before; }, "no new log line with " + quoted(command.text));
}

bool ScriptRunner::awaitNode(const ScriptCommand& command) {
    return awaitFrames(
        command,
        [&] {
            CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
            NodeCensus census;
            if (scene != nullptr) {
                countNodes(scene, true, command, census);
            }
            // Any visible node of the class will do. The command's count and z are not used here.
            return census.visible > 0;
        },
        "no visible " + command.text + " node");
}

}  // namespace engine
