// The simulated services' configuration file, read and looked up section by section.
#include "FuzzSupport.h"
#include "ServicesConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    const std::string path = engine::fuzz::writeInput("services.json", data, size);
    engine::host::ServicesConfig::setPath(path);
    for (const char* service : {"analytics", "store", "ads", "share", "offerwall", "online", "checkin"}) {
        engine::host::ServicesConfig::section(service);
    }
    return 0;
}
