// Sound-file decoding: a RIFF/WAVE reader of our own and libsndfile for the rest.
#include "HostAudioFile.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

#include "HostFiles.h"
#include "HostLog.h"
#include "HostOpenAL.h"
#include "detail/Descriptor.h"

namespace engine::host {
namespace {

// Both tags are read from the first two bytes of the format chunk; for the extensible tag the tag
// that decides is the one in the first two bytes of the sub-format GUID, at offset 24.
constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// fclose also closes the descriptor that fdopen wrapped, so once the File exists the descriptor
// needs no close of its own.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Bytes are assembled low byte first whatever the host's order; bytes 0x01 0x00 give 1.
uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A dot before the last slash belongs to a directory, so "sounds.v2/hit" has no extension;
// "a/B.WAV" gives "wav". A trailing dot gives an empty extension, which sends the file to the WAV
// reader.
std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// -1 when the stream cannot seek, which the caller's size check then refuses; otherwise the
// position is left at the start for the header read.
long fileSize(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return size;
}

std::optional<PcmData> refuse(const std::string& path, const char* why) {
    hostWarning("audio: cannot decode '%s': %s", path.c_str(), why);
    return std::nullopt;
}

// The limit is shown in KiB, rounded down: 16 MiB prints as 16384.
std::optional<PcmData> refuseTooLong(const std::string& path, size_t maxBytes) {
    hostLog("audio: cannot decode '%s': it decodes to more than the %zu KiB a sound may take", path.c_str(),
            maxBytes >> 10);
    return std::nullopt;
}

// What the decoder allocates before it has decoded anything, whatever the header claims.
constexpr size_t kFirstReserveBytes = size_t{1} << 20;

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// A descriptor handed to libsndfile, which is told to leave it open: ours to close.
using detail::Descriptor;

}  // namespace

std::optional<PcmData> CDReadAudioFile(const std::string& path, size_t maxBytes) {
    const std::string extension = lowerExtension(path);
    if (extension.empty() || extension == "wav") return CDReadWaveFile(path, maxBytes);
    return CDReadCompressedFile(path, maxBytes);
}

std::optional<PcmData> CDReadWaveFile(const std::string& path, size_t maxBytes) {
    std::string problem;
    const int fd = openRegularFile(path, problem);
    if (fd < 0) return refuse(path, problem.c_str());
    File file(::fdopen(fd, "rb"));
    // fdopen failed, so no FILE owns the descriptor yet and it must be closed here.
    if (!file) {
        ::close(fd);
        return refuse(path, "it cannot be read");
    }
    const long size = fileSize(file.get());
    unsigned char header[12];
    // Also catches a size of -1 from fileSize.
    if (size < 12 || std::fread(header, 1, 12, file.get()) != 12) return refuse(path, "too short for a WAV file");
    if (std::string(reinterpret_cast<char*>(header), 4) == "RIFX")
        return refuse(path, "big-endian WAV; only little-endian PCM plays");
    if (std::string(reinterpret_cast<char*>(header), 4) != "RIFF" ||
        std::string(reinterpret_cast<char*>(header + 8), 4) != "WAVE")
        return refuse(path, "not a RIFF/WAVE file");

    bool haveFormat = false;
    uint16_t channels = 0, bitsPerSample = 0, blockAlign = 0;
    uint32_t sampleRate = 0;
    long position = 12;
    // Each chunk is an 8-byte header (four-character id, little-endian size) followed by its body.
    // The walk stops when fewer than 8 bytes remain; a later "fmt " chunk overwrites an earlier
    // one's values.
    while (position + 8 <= size) {
        unsigned char chunk[8];
        std::fseek(file.get(), position, SEEK_SET);
        if (std::fread(chunk, 1, 8, file.get()) != 8) break;
        const std::string id(reinterpret_cast<char*>(chunk), 4);
        const uint32_t chunkSize = le32(chunk + 4);
        const long body = position + 8;
        if (id == "fmt ") {
            unsigned char fmt[40] = {};
            // At most 40 bytes of the format chunk are read; the rest is skipped by the jump to
            // the next chunk. Fewer than 16 bytes cannot hold the fields at offsets 2 to 15.
            const size_t wanted = std::min<uint32_t>(chunkSize, sizeof fmt);
            if (chunkSize < 16 || std::fread(fmt, 1, wanted, file.get()) != wanted)
                return refuse(path, "damaged format chunk");
            uint16_t tag = le16(fmt);
            // Only a chunk that holds the whole 40 bytes has its sub-format read; a shorter
            // extensible chunk keeps the extensible tag and is refused below.
            if (tag == kWaveFormatExtensible && chunkSize >= 40) tag = le16(fmt + 24);  // sub-format GUID
            if (tag != kWaveFormatPcm) return refuse(path, "not linear PCM (compressed or floating-point WAV)");
            channels = le16(fmt + 2);
            sampleRate = le32(fmt + 4);
            blockAlign = le16(fmt + 12);
            bitsPerSample = le16(fmt + 14);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return refuse(path, "data chunk before the format chunk");
            if (channels < 1 || channels > 2) return refuse(path, "more than two channels");
            if (bitsPerSample != 8 && bitsPerSample != 16)
                return refuse(path, bitsPerSample == 24 ? "24-bit samples; only 8- and 16-bit PCM plays"
                                                        : "only 8- and 16-bit PCM plays");
            if (sampleRate == 0) return refuse(path, "sample rate 0");
            // Stereo 16-bit gives 4 bytes a frame. The header's block alignment is replaced by
            // this, so the rounding below uses the real frame size.
            const uint32_t frameBytes = channels * (bitsPerSample / 8u);
            if (blockAlign != frameBytes) blockAlign = static_cast<uint16_t>(frameBytes);
            // A truncated file keeps what it holds, in whole frames.
            const uint32_t available = static_cast<uint32_t>(std::max<long>(0, size - body));
            uint32_t bytes = std::min(chunkSize, available);
            bytes -= bytes % blockAlign;
            // Checked before anything is allocated, so a chunk's claimed size cannot force a large
            // allocation.
            if (bytes > maxBytes) return refuseTooLong(path, maxBytes);
            PcmData pcm;
            pcm.data.assign(bytes, 0);
            if (bytes > 0 && std::fread(pcm.data.data(), 1, bytes, file.get()) != bytes)
                return refuse(path, "read error in the data chunk");
            // Adds 2 for stereo and 1 for 16 bits to kFormatMono8, counting on the formats that
            // follow it in OpenAL's order: mono 16, stereo 8, stereo 16.
            pcm.format = al::kFormatMono8 + (channels == 2 ? 2 : 0) + (bitsPerSample == 16 ? 1 : 0);
            pcm.frequency = static_cast<int>(sampleRate);
            return pcm;
        }
        // Chunks are padded to an even size.
        position = body + static_cast<long>(chunkSize) + (chunkSize & 1u);
    }
    return refuse(path, haveFormat ? "no data chunk" : "no format chunk");
}

std::optional<PcmData> CDReadCompressedFile(const std::string& path, size_t maxBytes) {
    std::string problem;
    // sf_open_fd is told not to close this descriptor, so the Descriptor closes it once sf_close
    // has run.
    const Descriptor fd(openRegularFile(path, problem));
    if (fd.fd < 0) return refuse(path, problem.c_str());
    SF_INFO info{};
    // Declared after the descriptor, so closed before it.
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_fd(fd.fd, SFM_READ, &info, SF_FALSE));
    // With no handle, libsndfile reports the error of the failed open.
    if (!file) return refuse(path, sf_strerror(nullptr));
    if (info.channels < 1 || info.channels > 2) return refuse(path, "more than two channels");
    if (info.samplerate <= 0 || info.frames <= 0) return refuse(path, "no audio frames");
    const size_t channels = static_cast<size_t>(info.channels);
    const size_t frameBytes = channels * sizeof(int16_t);
    // The header's length is only a hint: a damaged or hostile file claims what it likes, and an
    // encoder may overstate it. The buffer grows with what is decoded, up to maxBytes.
    const size_t maxFrames = maxBytes / frameBytes;
    PcmData pcm;
    try {
        const auto claimed = static_cast<unsigned long long>(info.frames);
        // The first reservation is the least of the claimed frames, maxFrames and 1 MiB of frames;
        // for stereo, with 4-byte frames, that is at most 262144 frames, however many the header
        // claims.
        pcm.data.reserve(static_cast<size_t>(std::min<unsigned long long>(
                             claimed, std::min(maxFrames, kFirstReserveBytes / frameBytes))) *
                         frameBytes);
        // Read as floats in [-1, 1], which libsndfile gives for every format (integer,
        // floating-point and compressed alike), then convert to 16 bits ourselves.
        constexpr sf_count_t kBlockFrames = 4096;
        // The float and 16-bit buffers are sized for one block and reused on every pass.
        std::vector<float> block(static_cast<size_t>(kBlockFrames) * channels);
        std::vector<int16_t> samples(block.size());
        size_t read = 0;
        for (;;) {
            const sf_count_t n = sf_readf_float(file.get(), block.data(), kBlockFrames);
            if (n <= 0) break;
            // Checked before the block is appended, so the buffer never passes maxFrames frames;
            // read never exceeds maxFrames, so the subtraction cannot wrap. With 16 MiB and
            // stereo, maxFrames is 4194304.
            if (static_cast<size_t>(n) > maxFrames - read) return refuseTooLong(path, maxBytes);
            const size_t count = static_cast<size_t>(n) * channels;
            for (size_t i = 0; i < count; ++i) {
                // Scaled by 32768 so that 16-bit sources come back exactly.
                samples[i] = static_cast<int16_t>(std::clamp(std::lrint(block[i] * 32768.0f), -32768L, 32767L));
            }
            const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
            pcm.data.insert(pcm.data.end(), bytes, bytes + count * sizeof(int16_t));
            read += static_cast<size_t>(n);
        }
        // An error in the middle of decoding refuses the whole sound, even if frames were already
        // decoded.
        if (sf_error(file.get()) != SF_ERR_NO_ERROR) return refuse(path, sf_strerror(file.get()));
        if (read == 0) return refuse(path, "no audio frames");
    } catch (const std::bad_alloc&) {
        return refuse(path, "out of memory while decoding");
    }
    pcm.format = info.channels == 2 ? al::kFormatStereo16 : al::kFormatMono16;
    pcm.frequency = info.samplerate;
    return pcm;
}

}  // namespace engine::host
