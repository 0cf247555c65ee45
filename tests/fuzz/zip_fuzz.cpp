// zlib and gzip data in memory, gzip files and CCZ files through the inflaters, each bounded at
// 1 MiB as a caller with an expected size would bound it.
#include "FuzzSupport.h"
#include "ZipUtils.h"

#include <cstdlib>
#include <vector>

namespace {
constexpr unsigned int kBound = 1u << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    // inflate reads its input through a pointer to non-const bytes.
    std::vector<unsigned char> input(data, data + size);
    const unsigned int hint = size > 0 ? data[0] * 64u : 0u;
    unsigned char* out = nullptr;
    engine::ZipUtils::inflateMemoryWithHint(input.data(), static_cast<unsigned int>(input.size()), &out, hint, kBound);
    delete[] out;

    out = nullptr;
    const std::string gz = engine::fuzz::writeInput("input.gz", data, size);
    engine::ZipUtils::inflateGZipFile(gz.c_str(), &out, kBound);
    std::free(out);

    out = nullptr;
    const std::string ccz = engine::fuzz::writeInput("input.ccz", data, size);
    engine::ZipUtils::inflateCCZFile(ccz.c_str(), &out, kBound);
    std::free(out);
    return 0;
}
