// The in-app purchase wrapper: its destructor releases the bound instance.
#include "ProtocolIAP.h"

#include "PluginUtils.h"

namespace engine::plugin {

ProtocolIAP::ProtocolIAP() = default;

ProtocolIAP::~ProtocolIAP() {
    PluginUtils::eraseOCData(this);
    _curInfo.clear();
}

}  // namespace engine::plugin
