// The way back from a platform-side social plug-in to its engine-side wrapper.
#pragma once

namespace engine::host {
class HostObject;
}

namespace engine::plugin {

class SocialWrapper {
public:
    // Hands a share result of `instance` to the wrapper bound to it.
    static void onShareResult(host::HostObject* instance, int ret, const char* msg);
};

}  // namespace engine::plugin
