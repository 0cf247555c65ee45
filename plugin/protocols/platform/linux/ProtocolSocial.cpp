// The sharing wrapper and the delivery of share results.
#include "ProtocolSocial.h"

#include "PluginUtils.h"

namespace engine::plugin {

ProtocolSocial::ProtocolSocial() = default;

ProtocolSocial::~ProtocolSocial() {
    // Unbinding deletes the instance and its reverse entry, so later share results from that
    // instance no longer find this wrapper.
    PluginUtils::eraseOCData(this);
}

void ProtocolSocial::onShareResult(int ret, const char* msg) {
    if (_listener != nullptr) {
        // The code is cast without any range check on ret.
        _listener->onShareResult(static_cast<ShareResultCode>(ret), msg);
    } else {
        PluginUtils::outputLog("Share result listener of %s is null!", getPluginName());
    }
    // This line is logged whether or not a listener got the result; a null msg shows as empty.
    PluginUtils::outputLog("Share result of %s is : %d(%s)", getPluginName(), ret, msg != nullptr ? msg : "");
}

}  // namespace engine::plugin
