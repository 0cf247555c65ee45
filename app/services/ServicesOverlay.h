// What the simulated platform services show over the game: the banner strip, the progress overlay
// with its label, alerts with their buttons and the panels (share sheet, offer wall, feedback,
// recommended apps) as simple cards. The services change a plain model; a node visited after the
// running scene draws it on every frame, so it shows in the window and in screenshots alike, and
// the GL view offers it every touch first: an alert's button or a card takes the click, and
// nothing reaches the game below a modal element.
#pragma once

#include "CCGeometry.h"
#include "HostGLSurface.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class CCNode;

class ServicesOverlay {
public:
    ServicesOverlay();
    ~ServicesOverlay();
    ServicesOverlay(const ServicesOverlay&) = delete;
    ServicesOverlay& operator=(const ServicesOverlay&) = delete;

    // The overlay of the running program (the last one made that still exists), or null: the
    // services then work without being seen (unit tests).
    static ServicesOverlay* shared();

    // Makes the drawing node and installs it as the director's notification node.
    void attachToDirector();
    // Called after each frame's overlay was drawn, before the frame is presented (screenshots).
    void setAfterDrawHook(std::function<void()> hook) { m_afterDraw = std::move(hook); }

    // Rectangles are in the device's points with the origin at the top left, as the platform lays
    // out its views.
    void setBanner(const CCRect& frame);
    bool hasBanner() const { return m_bBanner; }
    const CCRect& bannerFrame() const { return m_bannerFrame; }
    // Called when the banner is clicked.
    void setBannerClickHandler(std::function<void()> handler) { m_bannerClick = std::move(handler); }

    void showProgress(const std::string& label, bool dimBackground);
    void hideProgress();
    bool isProgressShown() const { return m_bProgress; }
    const std::string& progressLabel() const { return m_progressLabel; }

    // A new alert on top of those shown; onClick gets the index of the button clicked, after the
    // alert is gone. Returns its id.
    int pushAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                  std::function<void(int)> onClick);
    // Clicks a button of the top alert; false when no alert is shown or it has no such button.
    bool clickAlert(int buttonIndex);
    size_t alertCount() const { return m_alerts.size(); }

    // A panel on top of everything; onClose runs when it is clicked away. Returns its id. The
    // image, when given, is a picture shown under the text: "bundle:NAME" names a resource of
    // the bundle, anything else is a file path.
    int showCard(const std::string& title, const std::string& text, std::function<void()> onClose,
                 const std::string& image = "");
    // Closes the top card; false when none is shown.
    bool closeTopCard();
    size_t cardCount() const { return m_cards.size(); }

    // A touch from the window, in window pixels with the origin at the top left. True when the
    // overlay takes it (the game does not see it).
    bool handleTouch(const host::HostEvent& event);

    // The screen in device points (the window's size over the device's scale).
    CCSize screenSize() const;
    // Where a button of the top alert is, in device points from the top left (tests, scripts).
    CCRect alertButtonFrame(int buttonIndex) const;
    // Where the top card's picture is drawn (fitted and centred inside), in device points from
    // the top left; empty when the top card has none.
    CCRect cardImageFrame() const;

private:
    friend class ServicesOverlayNode;
    struct Alert {
        int id;
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
        std::function<void(int)> onClick;
    };
    struct Card {
        int id;
        std::string title;
        std::string text;
        std::function<void()> onClose;
        std::string image;
    };
    CCRect alertFrame() const;
    CCRect cardFrame() const;
    // Where the banner's words stand, in device points from the top left: the middle half of the
    // strip, for they are drawn centred in it at a size of 0.35 of its height.
    CCRect bannerTextFrame() const;
    void changed() { ++m_version; }

    bool m_bBanner = false;
    CCRect m_bannerFrame;
    std::function<void()> m_bannerClick;
    bool m_bProgress = false;
    bool m_bDim = false;
    std::string m_progressLabel;
    std::vector<Alert> m_alerts;
    std::vector<Card> m_cards;
    int m_nextId = 1;
    unsigned m_version = 1;  // bumped at every change; the node rebuilds when it differs
    std::function<void()> m_afterDraw;
    // A touch the overlay took at its beginning keeps going to the overlay until it ends.
    bool m_bTracking = false;
    int m_trackedId = 0;
    CCNode* m_pNode = nullptr;  // weak: retained by the director as its notification node
};

}  // namespace engine
