// The in-app purchase kind of plug-in.
#pragma once

#include "PluginProtocol.h"

#include <map>
#include <string>

namespace engine::plugin {

class PayResultListener;
typedef std::map<std::string, std::string> TIAPDeveloperInfo;

class ProtocolIAP : public PluginProtocol {
public:
    ProtocolIAP();
    ~ProtocolIAP() override;

    void setResultListener(PayResultListener* listener) { _listener = listener; }
    PayResultListener* getResultListener() const { return _listener; }

private:
    TIAPDeveloperInfo _curInfo;
    PayResultListener* _listener = nullptr;  // weak: owned by whoever set it
};

}  // namespace engine::plugin
