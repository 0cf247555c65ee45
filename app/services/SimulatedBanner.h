// The banner-advertising client of this host: a banner view with its frame, which once started
// shows as a strip over the game (a click is journaled, as an ad's tap would open it).
#pragma once

#include "CCGeometry.h"

#include <string>

namespace engine {

// What the banner asks of its delegate.
class SimulatedBannerDelegate {
public:
    virtual ~SimulatedBannerDelegate() = default;
    virtual std::string bannerPublisherId() = 0;
    virtual std::string bannerAppSpec() = 0;
    virtual bool bannerShouldUseLocation() = 0;
};

class SimulatedBanner {
public:
    SimulatedBanner(const std::string& unitTag, int adType);

    // In device points from the top left.
    void setFrame(const CCRect& frame) { m_frame = frame; }
    const CCRect& frame() const { return m_frame; }
    // Not owned.
    void setDelegate(SimulatedBannerDelegate* delegate) { m_pDelegate = delegate; }
    // Asks the delegate for its settings and shows the strip.
    void start();
    bool isStarted() const { return m_bStarted; }

private:
    std::string m_unitTag;
    int m_adType;
    CCRect m_frame;
    SimulatedBannerDelegate* m_pDelegate = nullptr;  // weak: the application controller
    bool m_bStarted = false;
};

}  // namespace engine
