// Decoding of sound files into PCM for OpenAL buffers: our own reader for WAV files and
// libsndfile for every compressed format (MP3, Ogg Vorbis, FLAC, ...).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace engine::host {

// Decoded sound: interleaved PCM in the OpenAL format named by `format` (see HostOpenAL.h).
struct PcmData {
    std::vector<unsigned char> data;
    int format = 0;
    int frequency = 0;  // samples per second, truncated to an integer
};

// The most decoded PCM one sound may take. A file's header only says how long it claims to be (a
// few hundred bytes can claim terabytes), so the samples are decoded into a buffer that grows with
// what is really decoded, and a sound that passes its limit is refused whole.
// An effect: 16 MiB, about 95 s of 16-bit stereo at 44.1 kHz (the game's longest is under 2 s).
constexpr size_t kMaxEffectPcmBytes = size_t{16} << 20;
// A long sound decoded whole: 64 MiB, about 6 min of 16-bit stereo at 44.1 kHz. Music does not
// come this way: the music player decodes its track a little at a time as it plays.
constexpr size_t kMaxMusicPcmBytes = size_t{64} << 20;

// A file whose extension is "wav" (any case) or that has none goes to the WAV reader, any other to
// the compressed-file reader. Nothing on failure (with a host log line naming the file); so is a
// sound that would decode to more than `maxBytes`.
std::optional<PcmData> CDReadAudioFile(const std::string& path, size_t maxBytes = kMaxEffectPcmBytes);

// Little-endian linear PCM ("RIFF"/"WAVE"), one or two channels, 8 or 16 bits per sample. A data
// chunk that claims more bytes than the file holds is read as far as the file goes.
std::optional<PcmData> CDReadWaveFile(const std::string& path, size_t maxBytes = kMaxEffectPcmBytes);

// Any file libsndfile decodes with at most two channels, as signed 16-bit samples. The frame count
// of the file's header is not trusted: decoding goes on until the decoder has no more.
std::optional<PcmData> CDReadCompressedFile(const std::string& path, size_t maxBytes = kMaxEffectPcmBytes);

}  // namespace engine::host
