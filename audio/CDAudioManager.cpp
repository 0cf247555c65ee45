// The audio manager: session category, channels, interruptions.
#include "CDAudioManager.h"

#include <mutex>

#include "CDAsynchInitialiser.h"
#include "CDSoundEngine.h"
#include "HostMainQueue.h"
#include "HostOpenAL.h"
#include "detail/AudioNotifications.h"

namespace al = engine::host::al;
using engine::host::AudioSession;

namespace audio {

// These texts are the keys the manager observes under; whatever posts the notifications must use
// exactly these strings.
const char* const kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";
const char* const kCDApplicationWillResignActive = "UIApplicationWillResignActiveNotification";
const char* const kCDApplicationDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const kCDApplicationWillTerminate = "UIApplicationWillTerminateNotification";

namespace {

// The class lock: the manager is made once even when a background start races a first call.
// Recursive because observers of the "initialised" notification may ask for the manager.
std::recursive_mutex g_classLock;
// end() releases the manager and clears this pointer; the next sharedManager() then makes a new
// one.
CDAudioManager* g_sharedManager = nullptr;  // owned (retained) until end
// The configured mode is read only when a manager is made; calling configure later does not change
// an existing manager.
int g_configuredMode = kCDModeMusicUnlessOtherAudio;
bool g_configured = false;
int g_state = CDAudioManager::kStateUninitialised;

// Activation attempts after an interruption: the first and this many more.
constexpr int kActivationRetries = 10;
// A failed activation gets 10 more attempts with 10 half-second pauses between them, so up to
// about five seconds of pauses in all.
constexpr double kActivationRetryPause = 0.5;

}  // namespace

CDAudioManager* CDAudioManager::sharedManager() {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    if (!g_sharedManager) {
        const int mode = g_configured ? g_configuredMode : kCDModeMusicUnlessOtherAudio;
        g_sharedManager = new CDAudioManager();
        g_sharedManager->init(mode);
        // The state is set before the notification, so observers that ask sharedManagerState()
        // already see it initialised. The notification is posted while the lock is held, which is
        // why the lock is recursive. This can run on the operation queue's thread when the manager
        // was started asynchronously.
        g_state = kStateInitialised;
        detail::postAudioNotification(kCDN_AudioManagerInitialised);
    }
    return g_sharedManager;
}

void CDAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    g_configuredMode = mode;
    g_configured = true;
}

int CDAudioManager::sharedManagerState() {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    return g_state;
}

void CDAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    // Only the first asynchronous start counts: while the manager is initialising or after it
    // exists, a call does nothing and its mode is ignored.
    if (g_state != kStateUninitialised) return;
    g_state = kStateInitialising;
    // configure() takes the same lock again on this thread, which the recursive mutex allows.
    configure(mode);
    auto* initialiser = new CDAsynchInitialiser();
    engine::host::runOnOperationQueue([initialiser] {
        initialiser->main();
        // Reference counts are only touched on the main thread.
        engine::host::postToMainQueue([initialiser] { initialiser->release(); });
    });
}

void CDAudioManager::end() {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    if (g_sharedManager) g_sharedManager->release();
    g_sharedManager = nullptr;
    // The state goes back to uninitialised so that initAsynchronously can start a new manager.
    g_state = kStateUninitialised;
}

bool CDAudioManager::init(int mode) {
    AudioSession::shared().setDelegate(this);
    _mode = mode;
    backgroundMusicCompletionListener = nullptr;
    backgroundMusicCompletionSelector = nullptr;
    _isObservingAppEvents = false;
    _mute = false;
    _resigned = false;
    _interrupted = false;
    enabled_ = true;
    _audioSessionActive = false;
    // setMode() runs before the sound engine and channels are made, so the session category is
    // chosen first; the default mode asks the session whether other audio is playing.
    setMode(mode);
    soundEngine_ = new CDSoundEngine();
    soundEngine_->init();
    for (int i = 0; i < kChannelCount; ++i) {
        audioSourceChannels[i] = new CDLongAudioSource();
        audioSourceChannels[i]->init();
        audioSourceChannels[i]->setBackgroundMusic(i == kBackgroundMusicChannel);
    }
    // The music channel is one of the channels and is not retained separately; the destructor
    // releases it with the others.
    backgroundMusic_ = audioSourceChannels[kBackgroundMusicChannel];
    backgroundMusic_->setDelegate(this);
    detail::addAudioObserver(this, kCDN_BadAlContext, [this] { badAlContextHandler(); });
    return true;
}

CDAudioManager::~CDAudioManager() {
    // Music stops while its channel still exists; the channels are released further down.
    stopBackgroundMusic();
    if (soundEngine_) soundEngine_->release();
    soundEngine_ = nullptr;
    detail::removeAudioObserver(this);
    audioSessionSetActive(false);
    for (CDLongAudioSource*& channel : audioSourceChannels) {
        if (channel) channel->release();
        channel = nullptr;
    }
    backgroundMusic_ = nullptr;
    // The delegate is cleared only if it is still this manager, so a delegate set by a newer
    // manager is left alone.
    if (AudioSession::shared().delegate() == this) AudioSession::shared().setDelegate(nullptr);
}

void CDAudioManager::setMode(int mode) {
    _mode = mode;
    const char* category;
    switch (mode) {
        case kCDModeEffectsOnly:
            category = engine::host::kAudioSessionCategoryAmbient;
            willPlayBackgroundMusic_ = false;
            break;
        case kCDModeEffectsAndMusic:
            category = engine::host::kAudioSessionCategorySoloAmbient;
            willPlayBackgroundMusic_ = true;
            break;
        case kCDModePlayback:
            category = engine::host::kAudioSessionCategoryPlayback;
            willPlayBackgroundMusic_ = true;
            break;
        case kCDModePlayAndRecord:
            category = engine::host::kAudioSessionCategoryPlayAndRecord;
            willPlayBackgroundMusic_ = true;
            break;
        // For example, in the default mode with another app's audio playing, the category is
        // Ambient and willPlayBackgroundMusic_ is false: playBackgroundMusic then loads the file
        // but does not play it.
        default:
            // Someone is already listening to something: let it play and keep our music silent.
            if (isOtherAudioPlaying()) {
                category = engine::host::kAudioSessionCategoryAmbient;
                willPlayBackgroundMusic_ = false;
            } else {
                category = engine::host::kAudioSessionCategorySoloAmbient;
                willPlayBackgroundMusic_ = true;
            }
            break;
    }
    _audioSessionCategory = category;
    // The result of setting the category is ignored; _audioSessionCategory holds the wanted
    // category even if the session refused it.
    audioSessionSetCategory(category);
}

bool CDAudioManager::isOtherAudioPlaying() {
    return AudioSession::shared().isOtherAudioPlaying();
}

bool CDAudioManager::isDeviceMuted() {
    // An empty current route is taken to mean the device is muted.
    return AudioSession::shared().currentRoute().empty();
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category) {
    return AudioSession::shared().setCategory(category);
}

bool CDAudioManager::audioSessionSetActive(bool active) {
    if (!AudioSession::shared().setActive(active)) return false;
    // _audioSessionActive changes only when the session accepted the change.
    _audioSessionActive = active;
    return true;
}

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) {
    // An out-of-range channel gives null, and audioSourceLoad then loads nothing.
    return channel >= 0 && channel < kChannelCount ? audioSourceChannels[channel] : nullptr;
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(filePath);
    return source;
}

void CDAudioManager::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    soundEngine_->setMute(mute);
    for (CDLongAudioSource* channel : audioSourceChannels) channel->setMute(mute);
}

void CDAudioManager::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    soundEngine_->setEnabled(enabled);
    for (CDLongAudioSource* channel : audioSourceChannels) channel->setEnabled(enabled);
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) {
    backgroundMusic_->load(filePath);
}

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    backgroundMusic_->load(filePath);
    // -1 repeats without end and 0 plays once. The file is loaded even when it will not play;
    // unmuting later does not start it.
    backgroundMusic_->setNumberOfLoops(loop ? -1 : 0);
    if (willPlayBackgroundMusic_ && !_mute) backgroundMusic_->play();
}

void CDAudioManager::stopBackgroundMusic() {
    if (backgroundMusic_) backgroundMusic_->stop();
}

void CDAudioManager::pauseBackgroundMusic() {
    backgroundMusic_->pause();
}

void CDAudioManager::rewindBackgroundMusic() {
    backgroundMusic_->rewind();
}

void CDAudioManager::resumeBackgroundMusic() {
    // Only paused music is resumed; stopped music, or music blocked by the mode or by mute, stays
    // as it is.
    if (!willPlayBackgroundMusic_ || _mute || !backgroundMusic_->paused()) return;
    backgroundMusic_->resume();
}

bool CDAudioManager::isBackgroundMusicPlaying() {
    return backgroundMusic_->isPlaying();
}

void CDAudioManager::setBackgroundMusicCompletionListener(engine::CCObject* listener, CompletionSelector selector) {
    // The listener is not retained. It is called on each finish of the music channel, but only
    // when both it and the selector are set.
    backgroundMusicCompletionListener = listener;
    backgroundMusicCompletionSelector = selector;
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {
    if (backgroundMusicCompletionListener && backgroundMusicCompletionSelector)
        (backgroundMusicCompletionListener->*backgroundMusicCompletionSelector)();
}

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle) {
    _resignBehavior = resignBehavior;
    // The observers are registered once. Later calls change only the behaviour, and a call with
    // autoHandle false does not remove observers already added.
    if (!autoHandle || _isObservingAppEvents) return;
    detail::addAudioObserver(this, kCDApplicationWillResignActive, [this] { applicationWillResignActive(); });
    detail::addAudioObserver(this, kCDApplicationDidBecomeActive, [this] { applicationDidBecomeActive(); });
    detail::addAudioObserver(this, kCDApplicationWillTerminate, [this] { applicationWillTerminate(); });
    _isObservingAppEvents = true;
}

void CDAudioManager::applicationWillResignActive() {
    _resigned = true;
    // While resigned, the category is Ambient; applicationDidBecomeActive restores it through
    // setMode.
    audioSessionSetCategory(engine::host::kAudioSessionCategoryAmbient);
    if (_resignBehavior == kCDResignStop) {
        for (CDLongAudioSource* channel : audioSourceChannels) channel->stop();
    } else if (_resignBehavior == kCDResignPauseAndResume) {
        // The channels that were playing are recorded before any channel is stopped, because after
        // stop() isPlaying() would report false for all of them.
        for (CDLongAudioSource* channel : audioSourceChannels) {
            if (channel->isPlaying()) {
                channel->setSystemPaused(true);
                channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
            } else {
                channel->setSystemPaused(false);
            }
        }
        // Channels are stopped, not paused; they are resumed through the systemPaused flags. Any
        // other behaviour leaves every channel running.
        for (CDLongAudioSource* channel : audioSourceChannels) channel->stop();
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    if (!_resigned) return;
    _resigned = false;
    // setMode() chooses again, so if other audio started meanwhile the default mode turns music
    // off, and no channel is resumed.
    setMode(_mode);
    if (_resignBehavior != kCDResignPauseAndResume || !willPlayBackgroundMusic_) return;
    for (CDLongAudioSource* channel : audioSourceChannels) {
        if (!channel->systemPaused()) continue;
        channel->resume();
        channel->setSystemPaused(false);
    }
}

void CDAudioManager::applicationWillTerminate() {
    stopBackgroundMusic();
}

void CDAudioManager::audioSessionInterrupted() {
    // A repeated interruption does nothing; the flag pairs each interruption with a single resume.
    if (_interrupted) return;
    _interrupted = true;
    audioSessionSetActive(false);
    if (al::currentContext()) {
        // The pending OpenAL error is read and cleared before the context is detached.
        al::getError();
        al::makeContextCurrent(nullptr);
    }
}

void CDAudioManager::audioSessionResumed() {
    if (!_interrupted) return;
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    // There is one first attempt plus up to kActivationRetries more, pausing between them.
    for (int retry = 0; !active && retry < kActivationRetries; ++retry) {
        AudioSession::shared().pauseBeforeRetry(kActivationRetryPause);
        active = audioSessionSetActive(true);
    }
    // Effects need their context whether or not the session came back.
    if (!al::currentContext() && soundEngine_) {
        al::makeContextCurrent(soundEngine_->openALContext());
        al::getError();
    }
}

void CDAudioManager::badAlContextHandler() {
    // This recovers only during an interruption with no current context; any other bad-context
    // notification is ignored.
    if (_interrupted && !al::currentContext()) audioSessionResumed();
}

}  // namespace audio
