// The simulated banner.
#include "SimulatedBanner.h"

#include "ServicesJournal.h"
#include "ServicesOverlay.h"

#include <jansson.h>

namespace engine {

SimulatedBanner::SimulatedBanner(const std::string& unitTag, int adType) : m_unitTag(unitTag), m_adType(adType) {}

// Without a delegate, the publisher and the spec are journaled as empty strings and location as
// false.
void SimulatedBanner::start() {
    m_bStarted = true;
    const std::string publisher = m_pDelegate != nullptr ? m_pDelegate->bannerPublisherId() : std::string();
    const std::string spec = m_pDelegate != nullptr ? m_pDelegate->bannerAppSpec() : std::string();
    const bool location = m_pDelegate != nullptr && m_pDelegate->bannerShouldUseLocation();
    json_t* args =
        json_pack("{s:s, s:i, s:f, s:f, s:f, s:f, s:s, s:s, s:b}", "unitTag", m_unitTag.c_str(), "adType", m_adType,
                  "x", static_cast<double>(m_frame.origin.x), "y", static_cast<double>(m_frame.origin.y), "width",
                  static_cast<double>(m_frame.size.width), "height", static_cast<double>(m_frame.size.height),
                  "publisherId", publisher.c_str(), "appSpec", spec.c_str(), "location", location);
    host::ServicesJournal::record("banner", "start", args);
    json_decref(args);
    // The frame is handed over only here, so a setFrame after start does not move the drawn strip.
    if (ServicesOverlay* overlay = ServicesOverlay::shared()) {
        overlay->setBanner(m_frame);
        // The tag is copied into the handler, so a click does not depend on this banner object.
        const std::string tag = m_unitTag;
        overlay->setBannerClickHandler([tag] {
            json_t* click = json_pack("{s:s}", "unitTag", tag.c_str());
            host::ServicesJournal::record("banner", "click", click);
            json_decref(click);
        });
    }
}

}  // namespace engine
