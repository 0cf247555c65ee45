// The game program's set-up, run loop and termination.
#include "GameProgram.h"

#include "CCCommon.h"
#include "CCDirector.h"
#include "CCDirectorCaller.h"
#include "CCDisplayLinkDirector.h"
#include "CCEGLViewProtocol.h"
#include "CCIMEDispatcher.h"
#include "CCKeypadDispatcher.h"
#include "CCNode.h"
#include "HostChildProcess.h"
#include "HostDefaultsStore.h"
#include "HostFiles.h"
#include "HostFolderLock.h"
#include "HostLog.h"
#include "HostLogRoute.h"
#include "HostMainQueue.h"
#include "LinuxGLView.h"
#include "PlatformSimpleAudioEngine.h"
#include "ScriptRunner.h"
#include "ServicesConfig.h"
#include "ServicesJournal.h"
#include "ServicesOverlay.h"
#include "SimulatedNotifications.h"
#include "SimulatedStore.h"
#include "detail/FramePacing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace engine {
namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

void onStopSignal(int signal) {
    g_stopSignal = signal;
}

// Every stop asked of the program from outside ends the run as the window's close does: the frame
// loop sees it at its next turn and the run ends through the application's termination, the
// values' last write and then the data folder's lock, none of which the signal's default action
// (an end at once) leaves time for. The stops:
//   SIGTERM  the system's or a person's request to end (kill, a shutdown);
//   SIGINT   the terminal's interrupt key;
//   SIGHUP   the terminal closed or the session ended (a logout): the player has left, and what
//            they did before must be kept;
//   SIGQUIT  the terminal's quit key, a player's stop like the interrupt key: its default core
//            dump is of no use for a run that works, and would cost the last values (gcore or
//            SIGABRT still make one for a person who wants it).
// A stop that was ignored when the program started stays ignored: a run started with nohup keeps
// running when its terminal closes, and one a shell started in the background keeps ignoring the
// terminal's keys.
// SIGPIPE is not a stop: it says that the reader of a pipe the program writes to (its output, read
// by a pager, or by a tee that the terminal's hang-up ended first) has gone. The program goes on,
// and that write fails with EPIPE, which the log and every file write handle; the default action
// would end the run at once, in the middle of its end after a hang-up, before the values' last
// write. It is ignored in this program only: the programs the game starts (a URL's opener, and a
// browser that one starts) begin with its default action, as the caught stops do.
void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = &onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int stop : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        struct sigaction previous {};
        if (sigaction(stop, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(stop, &action, nullptr);
    }
    host::ChildProcess::ignoreInThisProgram(SIGPIPE);
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A screenshot taken in the background is the last frame that was drawn before it, which must
// then have been drawn whole: such a script draws every frame.
bool picturesInBackground(const GameScript& script) {
    bool background = false;
    for (const ScriptCommand& command : script.commands()) {
        if (command.kind == ScriptCommand::Kind::Background || command.kind == ScriptCommand::Kind::Foreground) {
            background = command.kind == ScriptCommand::Kind::Background;
        } else if (background && command.kind == ScriptCommand::Kind::Screenshot) {
            return true;
        }
    }
    return false;
}

// A screenshot asked for: written after the frame and its overlay were drawn, before the frame
// is presented (a window's back buffer is undefined after a swap).
struct FrameCapture {
    std::string path;
    bool written = false;

    void afterDraw() {
        if (path.empty()) {
            return;
        }
        if (LinuxGLView* view = LinuxGLView::sharedEGLView()) {
            written = host::writeFramebufferPNG(path, view->getWidth(), view->getHeight());
        }
        path.clear();
    }
};

FrameCapture g_capture;

// The engine log messages of the run, for the script's expectations.
LogHistory* g_logHistory = nullptr;

// The scene file the game opens first: a bundle without it is not the game's.
const char kFirstSceneFile[] = "Published-iOS/MainScene.ccbi";

std::string inFolder(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

host::LogRoute g_logRoute;

// Whether a log message names, in quotes, a path in `folder` (which ends in '/') or one of the
// folders above it.
bool namesPathIn(const std::string& message, const std::string& folder) {
    if (message.find("'" + folder) != std::string::npos) {
        return true;
    }
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        if (message.find("'" + folder.substr(0, slash) + "'") != std::string::npos) {
            return true;
        }
    }
    return false;
}

void warnOnTerminal(const std::string& message) {
    std::fprintf(stderr, "warning: %s\n", message.c_str());
    std::fflush(stderr);
}

// What a data file holds, for the end's words when its latest write did not reach the disk.
std::string whatFileHolds(const std::string& path) {
    if (path == host::defaultsFilePath()) {
        return "the player's latest values";
    }
    if (path == SimulatedStore::filePath()) {
        return "the store's latest kept purchases";
    }
    if (path == SimulatedNotifications::filePath()) {
        return "the latest scheduled notifications";
    }
    return "the latest contents";
}

// The files of the data folder whose writes failed in this run: the game's state. Files written
// elsewhere (a script's screenshots) are not, and a script whose screenshot fails says so itself.
std::vector<host::FileWrites> filesWithFailedWritesIn(const std::string& dataFolder) {
    std::vector<host::FileWrites> files = host::filesWithFailedWrites();
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const host::FileWrites& file) {
                                   return file.path.compare(0, dataFolder.size(), dataFolder) != 0;
                               }),
                files.end());
    return files;
}

// A scripted run's last words on what it saved, once every write of it has ended, when any of its
// writes failed: each file is whole on disk as its latest write left it, so a file whose latest
// write succeeded holds everything, whatever failed before (the values' second try at the end, a
// later change on a disk with room again). `beforeEnd` are the records taken before the values'
// last write. True when everything reached the disk.
bool sayWhatWasSaved(const std::string& dataFolder, const std::vector<host::FileWrites>& beforeEnd,
                     const std::vector<host::FileWrites>& atEnd) {
    int failed = 0;
    int writtenByTheEnd = 0;
    std::string unsaved;
    for (const host::FileWrites& file : atEnd) {
        failed += file.failed;
        if (!file.latestWritten) {
            unsaved += (unsaved.empty() ? "" : "; ") + whatFileHolds(file.path) + " are not in '" +
                       file.path.substr(dataFolder.size()) + "'";
            continue;
        }
        for (const host::FileWrites& before : beforeEnd) {
            if (before.path == file.path && !before.latestWritten) {
                ++writtenByTheEnd;
            }
        }
    }
    if (!unsaved.empty()) {
        std::fprintf(stderr, "%s: the run could not save the game's state in '%s': %s (%d failed writes)\n", "game",
                     dataFolder.c_str(), unsaved.c_str(), failed);
        return false;
    }
    const char* writer = writtenByTheEnd == static_cast<int>(atEnd.size()) ? "the end of the run"
                         : writtenByTheEnd == 0                            ? "later writes"
                                                                           : "later writes and the end of the run";
    std::fprintf(stderr,
                 "%s: %d writes of the game's state in '%s' failed during the run; %s wrote it all again: "
                 "nothing is lost\n",
                 "game", failed, dataFolder.c_str(), writer);
    return true;
}

}  // namespace

int GameProgram::main(int argc, char** argv, const DelegateFactory& makeDelegate, const Driver& driver) {
    // Named by its base name, as a person calls it: the path it was started by (a checkout deep in
    // the home folder) would push its usage and short answers past 80 columns.
    const std::string started = argc > 0 && argv[0][0] != '\0' ? argv[0] : "game";
    const std::string programName = started.substr(started.find_last_of('/') + 1);
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    ProgramOptionsParser parser;
    const ProgramOptionsParser::Result result = parser.parse(arguments);
    if (result == ProgramOptionsParser::Result::Help) {
        std::fputs(ProgramOptionsParser::usage(programName).c_str(), stdout);
        return 0;
    }
    // The reason, and where the whole usage is: the reason would scroll away above it.
    auto usageError = [&](const std::string& line) {
        std::fprintf(stderr, "%s: %s\n%s: '%s --help' lists the options\n", programName.c_str(), line.c_str(),
                     programName.c_str(), programName.c_str());
        return 2;
    };
    if (result == ProgramOptionsParser::Result::Error) {
        return usageError(parser.error());
    }
    ProgramOptions options = parser.options();
    if (driver && !options.script.empty()) {
        return usageError("this program plays by itself: it takes no --script");
    }
    if (options.bundle.empty()) {
        const std::string bundle = host::bundleDirectory();
        if (!isDirectory(bundle)) {
            return usageError("bundle folder '" + bundle + "' does not exist; build the game or give --bundle DIR");
        }
    }
    // A folder that is not the game's bundle would open a black screen for ever. The way out of a
    // wrong --bundle is the bundle the game takes without it (the one the build made next to the
    // program), when that one is the game's.
    const std::string own = host::bundleDirectory();
    const std::string bundle = options.bundle.empty() ? own : options.bundle;
    if (!isFile(inFolder(bundle, kFirstSceneFile))) {
        std::string wayOut = "give --bundle DIR";
        if (!options.bundle.empty()) {
            wayOut = isFile(inFolder(own, kFirstSceneFile)) ? "leave out --bundle to use '" + own + "'"
                                                            : "give --bundle a build's bundle folder; '" + own +
                                                                  "', taken without it, is not the game's either";
        }
        std::fprintf(stderr, "%s: bundle folder '%s' has no %s: it is not the game's bundle (%s)\n",
                     programName.c_str(), bundle.c_str(), kFirstSceneFile, wayOut.c_str());
        return 2;
    }
    // The services' answers are read whole before anything runs, as a script is.
    std::string configProblem;
    if (!host::ServicesConfig::check(
            options.servicesConfig.empty() ? host::ServicesConfig::path() : options.servicesConfig, configProblem)) {
        std::fprintf(stderr, "%s: %s\n", programName.c_str(), configProblem.c_str());
        return 2;
    }

    // The whole script is read before anything runs, so a malformed one changes nothing.
    GameScript script;
    if (!options.script.empty()) {
        if (!script.load(options.script)) {
            std::fprintf(stderr, "%s:%s\n", options.script.c_str(), script.error().c_str());
            return 2;
        }
        if (script.takesScreenshots() && options.screenshots.empty()) {
            return usageError("the script takes screenshots: give --screenshots DIR");
        }
    }
    if (!options.screenshots.empty() && !isDirectory(options.screenshots) &&
        !host::makeDirectories(options.screenshots)) {
        return usageError("cannot make the screenshots folder '" + options.screenshots + "'");
    }

    GameProgram program;
    return program.run(options, options.script.empty() ? nullptr : &script, makeDelegate, driver);
}

int GameProgram::run(const ProgramOptions& options, const GameScript* script, const DelegateFactory& makeDelegate,
                     const Driver& driver) {
    m_options = options;
    m_script = script;
    m_driver = driver;
    // What this run's end says it saved comes from this run's writes alone.
    host::clearFileWriteRecords();

    CCDevice::setProfile(options.device);
    if (!options.bundle.empty()) {
        host::setBundleDirectory(options.bundle);
    }
    if (!options.data.empty()) {
        host::setUserDataDirectory(options.data);
    }
    if (!options.servicesConfig.empty()) {
        host::ServicesConfig::setPath(options.servicesConfig);
    }
    if (!options.journal.empty()) {
        host::ServicesJournal::setPath(options.journal, "--journal");
    }
    // One run at a time on a data folder: a run reads the stored values and the store's file once
    // and rewrites them whole, so a second one would overwrite the first one's purchases. A start on
    // a held folder stops here, before the probe, the log or the journal touch the folder. The lock
    // is held until the process ends (the kernel drops it then, however it ends); a later run in
    // this process keeps it, or moves it to its own folder.
    static host::FolderLock* const dataLock = new host::FolderLock;
    {
        const std::string folder = host::userDataDirectory();
        auto refuse = [&options](const std::string& line) {
            std::fprintf(stderr, "%s: %s\n", "game", line.c_str());
            if (!options.headless) {
                host::showErrorMessageBox("game", line);
            }
            return 2;
        };
        switch (dataLock->lock(folder)) {
            case host::FolderLock::Result::Taken:
                // The folder's files are written through the locked folder from here on: renamed
                // while held, it keeps them; whatever comes to be at its name is another folder.
                host::declareDataFolder(folder, dataLock->folderDescriptor());
                break;
            case host::FolderLock::Result::Held:
                return refuse("the data folder '" + folder + "' is in use by another run of the game" +
                              (dataLock->holderProcess() > 0
                                   ? " (process " + std::to_string(dataLock->holderProcess()) + ")"
                                   : std::string()) +
                              ": close that one first, or give another --data DIR");
            case host::FolderLock::Result::Failed: {
                // A folder that is not there and cannot be made cannot be written by any run; the
                // probe below says so. Any other failure would leave a second run free to share it.
                const int error = dataLock->errorNumber();
                if (error != ENOENT && error != ENOTDIR) {
                    return refuse("cannot lock the data folder '" + folder + "' (" + dataLock->problem() +
                                  "), so a second run could not be kept out of it: let this user read and write "
                                  "it, or give another --data DIR");
                }
                // Nothing is written there for the whole run, even once a folder appears at its
                // name (a drive mounted later): it would hold a save this run never read.
                host::declareDataFolder(folder, -1, dataLock->problem());
                break;
            }
        }
    }
    // The data folder is tried at once: a player learns at start that progress will not be saved.
    const std::string dataFolder = host::userDataDirectory();
    const std::string dataProblem = host::folderWriteProblem(dataFolder);
    if (!dataProblem.empty()) {
        warnOnTerminal("the data folder '" + dataFolder + "' cannot be written (" + dataProblem +
                       "): the game's progress will not be saved; give --data DIR");
    }
    // The log and the journal are never one of the game's files, nor each other (a name given
    // twice, or a link planted at one).
    const std::string logFile = options.log.empty() ? inFolder(dataFolder, "game.log") : options.log;
    const std::string journalFile = host::ServicesJournal::path();
    const std::vector<std::string> gameFiles = {
        host::defaultsFilePath(),
        SimulatedStore::filePath(),
        SimulatedNotifications::filePath(),
        // The values file of an older version, which the engine's user defaults move over.
        inFolder(host::userCacheDirectory(), "UserDefault.xml"),
        host::ServicesConfig::path(),
        // The lock file that names this run as the data folder's holder.
        inFolder(dataFolder, host::FolderLock::kFileName),
    };
    std::vector<std::string> notTheLog = gameFiles;
    notTheLog.insert(notTheLog.end(), {journalFile, journalFile + ".1"});
    std::vector<std::string> notTheJournal = gameFiles;
    notTheJournal.insert(notTheJournal.end(), {logFile, logFile + ".1"});
    if (!options.verbose) {
        // One name for both: neither is written (the journal finds the log in its list). A data
        // folder this run could not lock takes no log either, for the reason said of the folder.
        std::string logProblem;
        if (logFile == journalFile) {
            logProblem = "it is also the services journal";
        } else if (!host::unlockedDataFolderProblem(logFile).empty()) {
            logProblem = dataProblem;
        } else {
            logProblem = g_logRoute.open(logFile, notTheLog);
        }
        // Without a file the log goes nowhere: the terminal is a player's, and gets warnings only.
        if (!logProblem.empty()) {
            warnOnTerminal("cannot write the log '" + logFile + "' (" + logProblem + "): " +
                           (g_logRoute.discard() ? "the log is not kept; give --log FILE, or -v for the whole log "
                                                   "on the terminal"
                                                 : "the log goes to the terminal; give --log FILE"));
        }
    }
    if (options.virtualClock) {
        // A fixed start, so a run on the virtual clock is the same every time.
        m_virtualClock = options.clockStart ? std::make_unique<host::VirtualClock>(*options.clockStart * 1000000)
                                            : std::make_unique<host::VirtualClock>();
        host::setClock(m_virtualClock.get());
    }
    const uint32_t seed =
        options.seed ? *options.seed : static_cast<uint32_t>(host::clock().nowMicroseconds() / 1000000);
    m_random = std::make_unique<host::SeededRandom>(seed);
    host::setRandom(m_random.get());
    std::srand(seed);
    installStopSignals();

    if (script != nullptr) {
        for (const ScriptCommand& command : script->commands()) {
            if (command.kind == ScriptCommand::Kind::ExpectLog || command.kind == ScriptCommand::Kind::AwaitLog) {
                m_log.watch(command.text);
            }
        }
    }
    g_logHistory = &m_log;
    CCLogHook previousHook;
    // Once the data folder was said to be unwritable, each file that then fails in it is in the log
    // only: a player's terminal would get a line at every save.
    const std::string unwritableFolder = dataProblem.empty() ? std::string() : inFolder(dataFolder, "");
    // One name given to the log and the journal was said at start: the journal's refusal of it
    // would say it again.
    const std::string sharedName = logFile == journalFile ? "'" + logFile + "'" : std::string();
    previousHook = CCLogSetHook([&previousHook, &unwritableFolder, &sharedName](const char* message) {
        if (g_logHistory != nullptr) {
            g_logHistory->add(message);
        }
        g_logRoute.keepWithinLimit();
        if (g_logRoute.quiet() && CCLogCurrentLevel() == CCLogLevel::Warning &&
            (unwritableFolder.empty() || !namesPathIn(message, unwritableFolder)) &&
            (sharedName.empty() || std::strstr(message, sharedName.c_str()) == nullptr)) {
            warnOnTerminal(message);
        }
        if (previousHook) {
            previousHook(message);
        }
    });
    // After the hook, so that a journal refused at start is said on the terminal.
    host::ServicesJournal::beginRun(notTheJournal);

    std::unique_ptr<CCApplication> application = makeDelegate();
    m_controller = std::make_unique<AppController>();
    CCApplication::setMainLoopRunner([this] { mainLoop(); });
    AppController::LaunchOptions launch;
    launch.headless = options.headless;
    if (!m_controller->didFinishLaunchingWithOptions(launch)) {
        std::fprintf(stderr, "%s: cannot open a GL surface\n", "game");
        m_exitStatus = 1;
    } else if (!hasEnded()) {
        // The game's launch failed and no frame loop ran, or the loop was left without an end.
        terminate();
    }
    CCApplication::setMainLoopRunner(nullptr);

    // The values' last writes end before the run does: a scripted run says what they saved, and the
    // data folder's lock (held until the process ends, or moved by a later run) never goes while
    // one is under way.
    const std::vector<host::FileWrites> beforeEnd = filesWithFailedWritesIn(dataFolder);
    host::purgeDefaultsStore();
    CCLogSetHook(previousHook);
    g_logHistory = nullptr;
    const std::vector<host::FileWrites> atEnd = filesWithFailedWritesIn(dataFolder);
    if (m_script != nullptr && !atEnd.empty() && !sayWhatWasSaved(dataFolder, beforeEnd, atEnd) && m_exitStatus == 0) {
        // A scripted run stands for a player's session: one whose state was not saved has failed.
        m_exitStatus = 1;
    }
    m_controller.reset();
    application.reset();
    // A phone ends the process without closing its audio; here the program exits normally, so the
    // sound engine and the music channels close the output device first (OpenAL reports a device
    // left open at exit as an error).
    audio::platform::SimpleAudioEngine::end();
    host::setRandom(nullptr);
    host::setClock(nullptr);
    g_logRoute.close();
    return m_exitStatus;
}

void GameProgram::mainLoop() {
    if (LinuxGLView* view = m_controller->window()) {
        view->setWindowObserver([this](const host::HostEvent& event) { onWindowEvent(event); });
    }
    if (ServicesOverlay* overlay = ServicesOverlay::shared()) {
        overlay->setAfterDrawHook([] { g_capture.afterDraw(); });
    }
    const bool headless = m_controller->window() == nullptr || m_controller->window()->getSurface()->isHeadless();
    if (m_driver) {
        m_exitStatus = m_driver(*this);
    } else if (m_script != nullptr) {
        m_sparseDrawing = headless && !m_options.drawEveryFrame && !picturesInBackground(*m_script);
        ScriptRunner runner(*this, *m_script, m_options.script, m_options.screenshots);
        m_exitStatus = runner.run();
    } else if (headless) {
        // Headless and unscripted: a short run that shows the game starts and draws. Each line fits a
        // terminal of 80 columns.
        g_logRoute.say("headless: no display (or --headless): the game draws 60 frames and ends");
        if (m_options.screenshots.empty()) {
            g_logRoute.say("headless: give --screenshots DIR to keep the last one");
        }
        for (int i = 0; i < 59 && runFrame(); ++i) {
        }
        if (!m_options.screenshots.empty()) {
            const std::string lastFrame = inFolder(m_options.screenshots, "last-frame.png");
            if (captureFrame(lastFrame)) {
                g_logRoute.say("headless: the last frame is %s", lastFrame.c_str());
            }
        } else {
            runFrame();
        }
    } else {
        while (runFrame()) {
        }
    }
    g_logRoute.say("%s: drew %d frames", headless ? "headless" : "window", m_frames);
    if (m_virtualClock) {
        // A later run on the same state can start its clock here (--clock-start).
        const int64_t now = m_virtualClock->nowMicroseconds();
        g_logRoute.say("virtual clock: ends at %lld.%06lld s", static_cast<long long>(now / 1000000),
                       static_cast<long long>(now % 1000000));
    }
    terminate();
}

bool GameProgram::hasEnded() const {
    return !CCDirectorCaller::isLooping();
}

double GameProgram::framePeriod() const {
    return CCDirectorCaller::isLooping() ? CCDirectorCaller::sharedDirectorCaller()->framePeriod() : 1 / 60.0;
}

bool GameProgram::runFrame() {
    if (hasEnded()) {
        return false;
    }
    if (g_stopSignal != 0) {
        terminate();
        return false;
    }
    if (LinuxGLView* view = LinuxGLView::sharedEGLView()) {
        view->pollEvents();
    }
    if (hasEnded()) {
        return false;
    }
    const double period = framePeriod();
    if (m_virtualClock) {
        m_virtualClock->advanceSeconds(period);
    } else {
        const detail::FrameClock::time_point now = detail::FrameClock::now();
        m_nextFrameTime = detail::nextFrameDeadline(m_nextFrameTime, now, std::chrono::duration<double>(period));
        std::this_thread::sleep_until(*m_nextFrameTime);
    }
    // A headless script's frames that no picture is taken of go through the whole drawing path
    // (updates, the scene walk, every draw call, the overlay, the swap) into a viewport of one
    // pixel, so the software rasteriser fills one pixel instead of the screen: the checks of
    // nodes, texts, logs and stored values see the same run, and the frames that are pictured
    // (screenshot) are drawn whole. The viewport is set again before each such frame, since a
    // projection change inside a frame restores the whole one.
    const bool sparse = m_sparseDrawing && g_capture.path.empty();
    if (sparse || m_lastFrameSparse) {
        setDrawnArea(sparse);
    }
    m_lastFrameSparse = sparse;
    CCDirectorCaller::sharedDirectorCaller()->doCaller();
    ++m_frames;
    if (!hasEnded()) {
        m_controller->deliverDueNotifications();
    }
    if (hasEnded()) {
        return false;
    }
    // A director that draws nothing (in the background) does not run the main queue's work, but
    // the platform's answers and timers still arrive.
    auto* director = static_cast<CCDisplayLinkDirector*>(CCDirector::sharedDirector());
    if (director->isInvalid()) {
        host::drainMainQueue();
    }
    return true;
}

void GameProgram::setDrawnArea(bool sparse) {
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLViewProtocol* view = director->getOpenGLView();
    if (view == nullptr) {
        return;
    }
    if (sparse) {
        // Truncated to whole pixels: 1.5 pixels in points gives exactly one.
        view->setViewPortInPoints(0, 0, 1.5f / view->getScaleX(), 1.5f / view->getScaleY());
    } else {
        // What the director's projection sets.
        const CCSize size = director->getWinSize();
        view->setViewPortInPoints(0, 0, size.width, size.height);
    }
}

bool GameProgram::windowPoint(float designX, float designY, float& windowX, float& windowY) const {
    LinuxGLView* platformView = LinuxGLView::sharedEGLView();
    CCEGLViewProtocol* view = CCDirector::sharedDirector()->getOpenGLView();
    if (platformView == nullptr || view == nullptr) {
        return false;
    }
    // Design points to frame pixels through the design-resolution policy, then to a window's
    // top-left pixel coordinates.
    const CCRect& viewport = view->getViewPortRect();
    windowX = designX * view->getScaleX() + viewport.origin.x;
    windowY = static_cast<float>(platformView->getHeight()) - (designY * view->getScaleY() + viewport.origin.y);
    return true;
}

void GameProgram::sendTouch(host::HostEvent::Type type, float designX, float designY) {
    host::HostEvent event;
    if (!windowPoint(designX, designY, event.x, event.y)) {
        return;
    }
    event.type = type;
    event.touchId = 0;
    LinuxGLView::sharedEGLView()->handleEvent(event);
}

bool GameProgram::queueClick(bool pressed, float designX, float designY) {
    float x = 0;
    float y = 0;
    LinuxGLView* view = LinuxGLView::sharedEGLView();
    if (view == nullptr || !windowPoint(designX, designY, x, y)) {
        return false;
    }
    if (view->getSurface()->queueMouseButton(pressed, x, y)) {
        return true;
    }
    // Offscreen there is no window system: the event goes straight to the view.
    sendTouch(pressed ? host::HostEvent::Type::TouchBegan : host::HostEvent::Type::TouchEnded, designX, designY);
    return true;
}

bool GameProgram::queueMouseMotion(float designX, float designY) {
    float x = 0;
    float y = 0;
    LinuxGLView* view = LinuxGLView::sharedEGLView();
    if (view == nullptr || !windowPoint(designX, designY, x, y)) {
        return false;
    }
    if (view->getSurface()->queueMouseMotion(x, y)) {
        return true;
    }
    sendTouch(host::HostEvent::Type::TouchMoved, designX, designY);
    return true;
}

void GameProgram::queueCloseRequest() {
    LinuxGLView* view = LinuxGLView::sharedEGLView();
    if (view != nullptr && view->getSurface()->queueCloseRequest()) {
        return;
    }
    host::HostEvent event;
    event.type = host::HostEvent::Type::Quit;
    sendWindowEvent(event);
}

void GameProgram::sendWindowEvent(const host::HostEvent& event) {
    if (LinuxGLView* view = LinuxGLView::sharedEGLView()) {
        view->handleEvent(event);
    }
}

void GameProgram::pressBack() {
    if (hasEnded()) {
        return;
    }
    if (!CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeBackClicked)) {
        host::hostLog("back key: no layer takes it");
    }
}

bool GameProgram::captureFrame(const std::string& path) {
    if (hasEnded()) {
        return false;
    }
    auto* director = static_cast<CCDisplayLinkDirector*>(CCDirector::sharedDirector());
    if (director->isInvalid()) {
        // Nothing is drawn in the background: what the surface holds is the last frame.
        LinuxGLView* view = LinuxGLView::sharedEGLView();
        return view != nullptr && host::writeFramebufferPNG(path, view->getWidth(), view->getHeight());
    }
    g_capture.path = path;
    g_capture.written = false;
    runFrame();
    g_capture.path.clear();
    return g_capture.written;
}

void GameProgram::onWindowEvent(const host::HostEvent& event) {
    using Type = host::HostEvent::Type;
    switch (event.type) {
        case Type::Quit:
            terminate();
            break;
        case Type::FocusLost:
            m_controller->applicationWillResignActive();
            break;
        case Type::FocusGained:
            m_controller->applicationDidBecomeActive();
            break;
        case Type::Minimized:
            m_controller->applicationWillResignActive();
            m_controller->applicationDidEnterBackground();
            break;
        case Type::Restored:
            m_controller->applicationWillEnterForeground();
            m_controller->applicationDidBecomeActive();
            break;
        case Type::TextInput:
            CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(event.text.c_str(),
                                                                    static_cast<int>(event.text.size()));
            break;
        case Type::DeleteBackward:
            CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
            break;
        case Type::BackKey:
            pressBack();
            break;
        default:
            break;
    }
}

void GameProgram::terminate() {
    if (m_terminating) {
        return;
    }
    m_terminating = true;
    m_controller->applicationWillTerminate();
    if (CCDirectorCaller::isLooping()) {
        // The director purges on its next turn, which also stops the frame driver.
        CCDirector::sharedDirector()->end();
        CCDirectorCaller::sharedDirectorCaller()->doCaller();
    }
    if (ServicesOverlay* overlay = ServicesOverlay::shared()) {
        overlay->setAfterDrawHook(nullptr);
    }
}

}  // namespace engine
