// Sound files through the decoder the sound engine and the music player use: the first byte picks
// the file's extension, which picks the reader (our WAV reader for "wav" and for no extension,
// libsndfile, which recognises every format by its content, for the others); the rest is the file.
// The limit is lowered to 1 MiB of samples so that no input spends long decoding a large but valid
// sound; what a header claims is checked the same at any limit.
#include "FuzzSupport.h"
#include "HostAudioFile.h"

#include <iterator>

namespace {

constexpr const char* kExtensions[] = {"wav", "", "mp3", "flac", "ogg", "opus", "aiff", "au", "caf", "w64", "snd"};
constexpr size_t kMaxBytes = size_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    if (size == 0) return 0;
    const std::string extension = kExtensions[data[0] % std::size(kExtensions)];
    const std::string path =
        engine::fuzz::writeInput(extension.empty() ? "input" : "input." + extension, data + 1, size - 1);
    if (const auto pcm = engine::host::CDReadAudioFile(path, kMaxBytes)) {
        if (pcm->data.size() > kMaxBytes) __builtin_trap();
    }
    return 0;
}
