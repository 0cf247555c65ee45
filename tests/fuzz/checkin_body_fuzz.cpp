// The daily check-in's HTTP answer body: the server's time, read and turned into a date code.
#include "FreeCoinsRewards.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    int64_t serverTime = 0;
    if (FreeCoinsRewards::parseServerTime(reinterpret_cast<const char*>(data), size, 1700000000, &serverTime)) {
        FreeCoinsRewards::dateCode(serverTime);
    }
    return 0;
}
