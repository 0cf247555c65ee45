// The sharing kind of plug-in, and the receiver of its share results.
#pragma once

#include "PluginProtocol.h"

namespace engine::plugin {

typedef enum {
    kShareSuccess = 0,
    kShareFail,
    kShareCancel,
    kShareTimeOut,
} ShareResultCode;

class ShareResultListener {
public:
    virtual ~ShareResultListener() = default;
    virtual void onShareResult(ShareResultCode ret, const char* msg) = 0;
};

class ProtocolSocial : public PluginProtocol {
public:
    ProtocolSocial();
    ~ProtocolSocial() override;

    void setResultListener(ShareResultListener* listener) { _listener = listener; }
    ShareResultListener* getResultListener() const { return _listener; }

    // Hands a share result to the listener (logged when there is none), then logs it.
    void onShareResult(int ret, const char* msg);

private:
    ShareResultListener* _listener = nullptr;  // weak: owned by whoever set it
};

}  // namespace engine::plugin
