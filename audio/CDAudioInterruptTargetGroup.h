// A group of audio objects switched together: muting or disabling the group reaches every member.
#pragma once

#include <vector>

#include "CCObject.h"
#include "CDAudioInterruptProtocol.h"

namespace audio {

class CDAudioInterruptTargetGroup : public engine::CCObject, public CDAudioInterruptProtocol {
public:
    CDAudioInterruptTargetGroup();
    ~CDAudioInterruptTargetGroup() override;

    // Gives the target the group's switches, then keeps it (retained when it is an engine object).
    void addAudioInterruptTarget(CDAudioInterruptProtocol* target);
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* target);

    bool mute() override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() override { return enabled_; }
    void setEnabled(bool enabled) override;

private:
    bool mute_ = false;
    bool enabled_ = true;
    std::vector<CDAudioInterruptProtocol*> children_;  // retained
};

}  // namespace audio
