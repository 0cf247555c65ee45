// Answers from the platform side of the message bridge: JSON text turned into the engine's
// containers and back, and handed to the bridge as the parameters of an answer nobody waits for.
#include <jansson.h>

#include "CCObject.h"
#include "CCPoolManager.h"
#include "FuzzSupport.h"
#include "LinuxNDKHelper.h"
#include "NDKHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    json_error_t error;
    json_t* answer = json_loadb(reinterpret_cast<const char*>(data), size, 0, &error);
    if (answer == nullptr) return 0;
    engine::CCPoolManager::sharedPoolManager()->push();
    // The containers come back owned by the caller, not autoreleased.
    if (engine::CCObject* object = engine::NDKHelper::jsonToObject(answer)) {
        json_decref(engine::NDKHelper::objectToJson(object));
        object->release();
    }
    engine::LinuxNDKHelper::SendMessage("onFuzzAnswer", answer);
    engine::CCPoolManager::sharedPoolManager()->pop();
    json_decref(answer);
    return 0;
}
