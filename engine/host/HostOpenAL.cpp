// OpenAL-soft behind the host seam: one shared output device and thin forwarding calls.
#include "HostOpenAL.h"

// The device clock is an OpenAL-soft export declared only on request.
#define AL_ALEXT_PROTOTYPES 1
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "HostLog.h"

namespace engine::host::al {
namespace {

static_assert(kFormatMono8 == AL_FORMAT_MONO8 && kFormatMono16 == AL_FORMAT_MONO16 &&
              kFormatStereo8 == AL_FORMAT_STEREO8 && kFormatStereo16 == AL_FORMAT_STEREO16);
static_assert(kStateInitial == AL_INITIAL && kStatePlaying == AL_PLAYING && kStatePaused == AL_PAUSED &&
              kStateStopped == AL_STOPPED);
static_assert(kInvalidName == AL_INVALID_NAME && kInvalidOperation == AL_INVALID_OPERATION &&
              kOutOfMemory == AL_OUT_OF_MEMORY && kInvalidValue == AL_INVALID_VALUE && kInvalidEnum == AL_INVALID_ENUM);

std::mutex g_deviceMutex;
ALCdevice* g_device = nullptr;  // opened by the first acquire, closed by the last release
int g_deviceUsers = 0;

// What the log was last told of the device (guarded by g_deviceMutex): a machine without one
// hears it once, not at every try (each time music starts), and hears when one comes after all.
enum class DeviceNews { None, Present, Absent };
DeviceNews g_deviceNews = DeviceNews::None;
std::vector<std::string> g_absenceReport;  // the lines that last said the device is absent

// OpenAL-soft's own messages: none unless the user sets ALSOFT_LOGLEVEL (at its default level a
// machine without an output device gets an error line at every try to open it; the program says
// that itself, once).
void quietOpenALMessages() {
    setenv("ALSOFT_LOGLEVEL", "0", 0);
}

// The audio server's client library, which OpenAL-soft loads for its PulseAudio output, prints its
// own errors on standard error: a user without a home folder gets "Failed to create secure
// directory" at every try to open the device. Its errors cannot be turned off, only sent elsewhere:
// to the system log, for this process (and what it starts), read when the library first logs.
// Where the user chose the library's log level or its journal, it is left as chosen.
void quietAudioServerMessages() {
    if (std::getenv("PULSE_LOG") == nullptr && std::getenv("PULSE_LOG_JOURNAL") == nullptr) {
        setenv("PULSE_LOG_SYSLOG", "1", 0);
    }
}

// The sound library's lines of the try to open the device in progress on this thread, null when
// no try is: they are held back until the try's outcome says whether they are news.
thread_local std::vector<std::string>* t_heldLines = nullptr;

// ALSA, which OpenAL-soft loads for its output, prints its own errors on standard error (eight
// lines at every try on a machine without a sound card): they go to the log instead, those of a
// try to open the device once the try has ended.
void alsaError(const char* file, int line, const char* function, int error, const char* format, ...) {
    (void)file;
    (void)line;
    (void)function;
    (void)error;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (t_heldLines != nullptr) {
        t_heldLines->push_back(std::string("audio: ALSA: ") + text);
    } else {
        hostLog("audio: ALSA: %s", text);
    }
}

void routeAlsaMessages() {
    static bool routed = false;
    if (routed) {
        return;
    }
    routed = true;
    // The library OpenAL-soft would load anyway; it stays loaded so the handler stays in place.
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (alsa == nullptr) {
        return;
    }
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(&alsaError);
    }
}

ALCdevice* toAl(Device* device) {
    return reinterpret_cast<ALCdevice*>(device);
}
ALCcontext* toAl(Context* context) {
    return reinterpret_cast<ALCcontext*>(context);
}

}  // namespace

Device* acquireDevice() {
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    if (!g_device) {
        // The user's own ALSOFT_LOGLEVEL is kept (ALSOFT_LOGLEVEL=3 shows everything), and with it
        // the messages of the libraries below OpenAL-soft.
        if (std::getenv("ALSOFT_LOGLEVEL") == nullptr) {
            quietOpenALMessages();
            routeAlsaMessages();
            quietAudioServerMessages();
        }
        std::vector<std::string> libraryLines;
        t_heldLines = &libraryLines;
        g_device = alcOpenDevice(nullptr);
        t_heldLines = nullptr;
        if (!g_device) {
            // Said once, with what the sound library said of this try; the tries that follow (each
            // time music starts) find the same and say nothing, until one opens a device.
            if (g_deviceNews != DeviceNews::Absent) {
                g_deviceNews = DeviceNews::Absent;
                g_absenceReport = std::move(libraryLines);
                // Within 80 columns on a terminal, after "warning: ".
                g_absenceReport.emplace_back("audio: cannot open the default OpenAL output device; sound stays off");
                for (size_t i = 0; i + 1 < g_absenceReport.size(); ++i) hostLog("%s", g_absenceReport[i].c_str());
                hostWarning("%s", g_absenceReport.back().c_str());
            }
            return nullptr;
        }
        for (const std::string& line : libraryLines) hostLog("%s", line.c_str());
        if (g_deviceNews == DeviceNews::Absent) hostLog("audio: the OpenAL output device is there now");
        g_deviceNews = DeviceNews::Present;
    }
    ++g_deviceUsers;
    return reinterpret_cast<Device*>(g_device);
}

void releaseDevice(Device* device) {
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    if (!device || toAl(device) != g_device || g_deviceUsers == 0) return;
    if (--g_deviceUsers == 0) {
        alcCloseDevice(g_device);
        g_device = nullptr;
    }
}

double deviceClockSeconds() {
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    if (!g_device || !alcIsExtensionPresent(g_device, "ALC_SOFT_device_clock")) return 0.0;
    ALCint64SOFT nanoseconds = 0;
    alcGetInteger64vSOFT(g_device, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
    return static_cast<double>(nanoseconds) / 1e9;
}

bool deviceIsOpen() {
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    return g_device != nullptr;
}

std::vector<std::string> absentDeviceReport() {
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    return g_absenceReport;
}

Context* createContext(Device* device, int mixerRateHz) {
    if (!device) return nullptr;
    const ALCint attributes[] = {ALC_FREQUENCY, mixerRateHz, 0};
    return reinterpret_cast<Context*>(alcCreateContext(toAl(device), mixerRateHz > 0 ? attributes : nullptr));
}

void destroyContext(Context* context) {
    if (!context) return;
    if (alcGetCurrentContext() == toAl(context)) alcMakeContextCurrent(nullptr);
    alcDestroyContext(toAl(context));
}

bool makeContextCurrent(Context* context) {
    return alcMakeContextCurrent(toAl(context)) == ALC_TRUE;
}

Context* currentContext() {
    return reinterpret_cast<Context*>(alcGetCurrentContext());
}

Device* contextDevice(Context* context) {
    return context ? reinterpret_cast<Device*>(alcGetContextsDevice(toAl(context))) : nullptr;
}

int getError() {
    return alGetError();
}

void genBuffer(unsigned* buffer) {
    alGenBuffers(1, buffer);
}
void deleteBuffer(unsigned buffer) {
    alDeleteBuffers(1, &buffer);
}
void bufferData(unsigned buffer, int format, const void* data, int sizeInBytes, int frequencyHz) {
    alBufferData(buffer, format, data, sizeInBytes, frequencyHz);
}

void genSource(unsigned* source) {
    alGenSources(1, source);
}
void deleteSource(unsigned source) {
    alDeleteSources(1, &source);
}
void sourceSetBuffer(unsigned source, unsigned buffer) {
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
}
void sourceSetPitch(unsigned source, float pitch) {
    alSourcef(source, AL_PITCH, pitch);
}
void sourceSetGain(unsigned source, float gain) {
    alSourcef(source, AL_GAIN, gain);
}
void sourceSetLooping(unsigned source, bool looping) {
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}
void sourceSetPosition(unsigned source, float x, float y, float z) {
    alSource3f(source, AL_POSITION, x, y, z);
}

float sourcePitch(unsigned source) {
    ALfloat value = 0.0f;
    alGetSourcef(source, AL_PITCH, &value);
    return value;
}

float sourceGain(unsigned source) {
    ALfloat value = 0.0f;
    alGetSourcef(source, AL_GAIN, &value);
    return value;
}

bool sourceLooping(unsigned source) {
    ALint value = AL_FALSE;
    alGetSourcei(source, AL_LOOPING, &value);
    return value == AL_TRUE;
}

float sourcePositionX(unsigned source) {
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(source, AL_POSITION, &x, &y, &z);
    return x;
}

int sourceState(unsigned source) {
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

void sourcePlay(unsigned source) {
    alSourcePlay(source);
}
void sourcePause(unsigned source) {
    alSourcePause(source);
}
void sourceStop(unsigned source) {
    alSourceStop(source);
}
void sourceRewind(unsigned source) {
    alSourceRewind(source);
}

void setListenerGain(float gain) {
    alListenerf(AL_GAIN, gain);
}

float listenerGain() {
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

}  // namespace engine::host::al
