// The advertising wrapper: its destructor releases the bound instance.
#include "ProtocolAds.h"

#include "PluginUtils.h"

namespace engine::plugin {

ProtocolAds::ProtocolAds() = default;

ProtocolAds::~ProtocolAds() {
    PluginUtils::eraseOCData(this);
}

}  // namespace engine::plugin
