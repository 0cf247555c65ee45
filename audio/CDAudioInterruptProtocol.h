// The switches every audio object answers to: mute keeps it running silently, disabling stops it.
// Objects that conform are also engine objects, so groups can retain them.
#pragma once

namespace audio {

class CDAudioInterruptProtocol {
public:
    virtual bool mute() = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() = 0;
    virtual void setEnabled(bool enabled) = 0;

protected:
    ~CDAudioInterruptProtocol() = default;
};

}  // namespace audio
