// The advertising kind of plug-in.
#pragma once

#include "PluginProtocol.h"

namespace engine::plugin {

class AdsListener;

class ProtocolAds : public PluginProtocol {
public:
    ProtocolAds();
    ~ProtocolAds() override;

    void setAdsListener(AdsListener* listener) { _listener = listener; }
    AdsListener* getAdsListener() const { return _listener; }

private:
    AdsListener* _listener = nullptr;  // weak: owned by whoever set it
};

}  // namespace engine::plugin
