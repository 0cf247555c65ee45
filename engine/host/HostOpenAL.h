// The OpenAL calls of the sound engine, behind the host seam so that the audio folder never sees
// the library's headers. Each call mirrors one OpenAL call and leaves its error for getError(),
// exactly as the library does; the numeric values below are the library's own.
#pragma once

#include <string>
#include <vector>

namespace engine::host::al {

// Opaque handles of the library's device and context.
struct Device;
struct Context;

// Error codes returned by getError().
constexpr int kNoError = 0;
constexpr int kInvalidName = 0xA001;
constexpr int kInvalidEnum = 0xA002;
constexpr int kInvalidValue = 0xA003;
constexpr int kInvalidOperation = 0xA004;
constexpr int kOutOfMemory = 0xA005;

// PCM formats: mono 8-bit plus 1 for 16-bit samples, plus 2 for two channels. 8-bit samples are
// unsigned, 16-bit samples signed little-endian.
constexpr int kFormatMono8 = 0x1100;
constexpr int kFormatMono16 = 0x1101;
constexpr int kFormatStereo8 = 0x1102;
constexpr int kFormatStereo16 = 0x1103;

// Voice states.
constexpr int kStateInitial = 0x1011;
constexpr int kStatePlaying = 0x1012;
constexpr int kStatePaused = 0x1013;
constexpr int kStateStopped = 0x1014;

// The process's one output device is shared by the effects and the music: the first acquire opens
// the default device, the last release closes it. Null when no device can be opened: a try that
// fails is said in the log (the sound library's lines of it, then a warning), those that follow it
// and fail too say nothing (music tries at every track), and one that then opens a device says it
// is there.
Device* acquireDevice();
void releaseDevice(Device* device);

// Seconds of sound the shared device has mixed since it was opened, 0 while it is closed. This is
// the clock that playback follows; it keeps pace with the wall clock only on average (a device
// whose mixer was starved of time mixes the missed stretch at once when it runs again). A device
// just opened also reads 0 until its mixer first runs, which on a busy machine can take a while:
// whether the device is open is deviceIsOpen's answer, not the clock's.
double deviceClockSeconds();

// Whether the shared device is open (acquired and not yet released by its last user).
bool deviceIsOpen();

// The log lines that last said no device could be opened, exactly as logged: the sound library's
// own lines of that try, then the warning. Empty while no try has failed. A count of the log's
// failure lines tells the absent device apart from the program's own failures by them.
std::vector<std::string> absentDeviceReport();

// A context on the device; mixerRateHz > 0 asks the device to mix at that rate.
Context* createContext(Device* device, int mixerRateHz);
void destroyContext(Context* context);
bool makeContextCurrent(Context* context);
Context* currentContext();
Device* contextDevice(Context* context);

int getError();

void genBuffer(unsigned* buffer);
void deleteBuffer(unsigned buffer);
void bufferData(unsigned buffer, int format, const void* data, int sizeInBytes, int frequencyHz);

void genSource(unsigned* source);
void deleteSource(unsigned source);
// Attaches a buffer to a voice; 0 detaches.
void sourceSetBuffer(unsigned source, unsigned buffer);
void sourceSetPitch(unsigned source, float pitch);
void sourceSetGain(unsigned source, float gain);
void sourceSetLooping(unsigned source, bool looping);
void sourceSetPosition(unsigned source, float x, float y, float z);
float sourcePitch(unsigned source);
float sourceGain(unsigned source);
bool sourceLooping(unsigned source);
// The x component of the voice's position (the pan of a stereo field).
float sourcePositionX(unsigned source);
int sourceState(unsigned source);
void sourcePlay(unsigned source);
void sourcePause(unsigned source);
void sourceStop(unsigned source);
void sourceRewind(unsigned source);

void setListenerGain(float gain);
float listenerGain();

}  // namespace engine::host::al
