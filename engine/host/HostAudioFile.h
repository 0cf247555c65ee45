// Decoding of sound files into PCM for OpenAL buffers: our own reader for WAV files and
// libsndfile for every compressed format (MP3, Ogg Vorbis, FLAC, ...).
#pragma once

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

// A file whose extension is "wav" (any case) or that has none goes to the WAV reader, any other to
// the compressed-file reader. Nothing on failure (with a host log line naming the file).
std::optional<PcmData> CDReadAudioFile(const std::string& path);

// Little-endian linear PCM ("RIFF"/"WAVE"), one or two channels, 8 or 16 bits per sample. A data
// chunk that claims more bytes than the file holds is read as far as the file goes.
std::optional<PcmData> CDReadWaveFile(const std::string& path);

// Any file libsndfile decodes with at most two channels, as signed 16-bit samples.
std::optional<PcmData> CDReadCompressedFile(const std::string& path);

}  // namespace engine::host
