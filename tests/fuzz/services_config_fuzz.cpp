// The simulated services' configuration file: checked as the program checks it before a run, then
// read and looked up section by section.
#include "FuzzSupport.h"
#include "ServicesConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    const std::string path = engine::fuzz::writeInput("services.json", data, size);
    std::string problem;
    engine::host::ServicesConfig::check(path, problem);
    engine::host::ServicesConfig::setPath(path);
    for (const char* service : {"analytics", "store", "ads", "share", "offerwall", "online", "checkin"}) {
        engine::host::ServicesConfig::section(service);
    }
    return 0;
}
