// Drawing the services' overlay with engine nodes, and its touch handling.
#include "ServicesOverlay.h"

#include <algorithm>
#include <cmath>

#include "CCDevice.h"
#include "CCDirector.h"
#include "CCEGLViewProtocol.h"
#include "CCLabelTTF.h"
#include "CCLayerColor.h"
#include "CCNode.h"
#include "CCSprite.h"
#include "HostLog.h"
#include "LinuxGLView.h"

namespace engine {
namespace {

// The constructor overwrites this, so the last overlay made is the shared one. The destructor
// clears it only while it still names that overlay, so destroying an older overlay leaves a newer
// one shared.
ServicesOverlay* s_pShared = nullptr;  // weak: owned by the application controller

const char* const kFont = "Helvetica";
// The size of the banner's words, in parts of the strip's height.
constexpr float kBannerTextSize = 0.35f;

}  // namespace

// Visited after the running scene: rebuilds its children when the model changed, places itself
// so that its children can be laid out in device points, then draws them.
class ServicesOverlayNode : public CCNode {
public:
    explicit ServicesOverlayNode(ServicesOverlay* overlay) : m_pOverlay(overlay) {}

    // The overlay's destructor calls this. The director may still hold and visit the node
    // afterwards, and from then on visit draws nothing instead of reaching the freed overlay.
    void detach() { m_pOverlay = nullptr; }

    // Placement comes first, so the children are laid out in device points under the current
    // scale. The hook runs after CCNode::visit, so whatever it captures already shows the overlay.
    void visit() override {
        if (m_pOverlay == nullptr) {
            return;
        }
        place();
        // m_built starts at 0 and m_version at 1, so the first visit always builds. After that,
        // only a change to the model causes a rebuild.
        if (m_built != m_pOverlay->m_version) {
            rebuild();
        }
        CCNode::visit();
        if (m_pOverlay->m_afterDraw) {
            m_pOverlay->m_afterDraw();
        }
    }

private:
    // Device points to the design's points: the frame pixels are device points times the
    // device's scale; the design maps to them through the view's scale and viewport.
    void place() {
        CCEGLViewProtocol* view = CCDirector::sharedDirector()->getOpenGLView();
        // Without a view, or with a zero scale, the division below would fail. The node then keeps
        // its last placement.
        if (view == nullptr || view->getScaleX() <= 0) {
            return;
        }
        const float deviceScale = CCDevice::getProfile().scale;
        // For example, with a device scale of 2 and a view scale of 1.5, the node's scale is
        // 1.333. One device point becomes 1.333 design points, which the view maps to 2 frame
        // pixels.
        setScale(deviceScale / view->getScaleX());
        const CCRect& viewport = view->getViewPortRect();
        // The viewport's origin is in frame pixels, so it is divided by the view's scale. Moving
        // the node back by that amount puts its (0,0) at the frame's corner.
        setPosition(CCPoint(-viewport.origin.x / view->getScaleX(), -viewport.origin.y / view->getScaleY()));
    }

    // A rectangle from the top left of the screen to this node's bottom-left coordinates.
    CCRect flip(const CCRect& r) const {
        // For example, on a screen 480 points high, a rectangle at y 10 that is 50 high gets y 420
        // here.
        const float height = m_pOverlay->screenSize().height;
        return CCRect(r.origin.x, height - r.origin.y - r.size.height, r.size.width, r.size.height);
    }

    void box(const CCRect& topLeftRect, const ccColor4B& colour) {
        const CCRect r = flip(topLeftRect);
        CCLayerColor* layer = CCLayerColor::createWithColorAndSize(colour, r.size.width, r.size.height);
        layer->setPosition(r.origin);
        addChild(layer);
    }

    void text(const std::string& value, const CCRect& topLeftRect, float size, const ccColor3B& colour) {
        const CCRect r = flip(topLeftRect);
        // The label is given the rectangle's size, so its words wrap and centre inside it.
        CCLabelTTF* label = CCLabelTTF::createWithStringAndDimensions(
            value.c_str(), kFont, size, r.size, kCCTextAlignmentCenter, kCCVerticalTextAlignmentCenter);
        if (label == nullptr) {
            return;
        }
        label->setColor(colour);
        // The label is placed by its centre, which is its default anchor in the engine.
        label->setPosition(CCPoint(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2));
        addChild(label);
    }

    // The picture fitted into the rectangle, centred; a picture that cannot be read is logged
    // and its place left empty.
    void image(const std::string& name, const CCRect& topLeftRect) {
        const std::string bundlePrefix = "bundle:";
        // For example, "bundle:icon.png" loads "icon.png", and any other name is passed on
        // unchanged as a path.
        const std::string file =
            name.compare(0, bundlePrefix.size(), bundlePrefix) == 0 ? name.substr(bundlePrefix.size()) : name;
        CCSprite* sprite = CCSprite::createWithFile(file.c_str());
        if (sprite == nullptr) {
            host::hostLog("services overlay: cannot show the picture '%s'", name.c_str());
            return;
        }
        const CCRect r = flip(topLeftRect);
        const CCSize size = sprite->getContentSize();
        // A picture with no size is left unscaled, to avoid dividing by zero. For example, a
        // 192×96 picture in a 96×96 place gets min(0.5, 1) = 0.5.
        if (size.width > 0 && size.height > 0) {
            sprite->setScale(std::min(r.size.width / size.width, r.size.height / size.height));
        }
        sprite->setPosition(CCPoint(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2));
        addChild(sprite);
    }

    // Every child is thrown away and made again. Children added later draw over earlier ones, so
    // the stacking is banner, progress, alert, then card on top. Only the top alert and the top
    // card are drawn.
    void rebuild() {
        m_built = m_pOverlay->m_version;
        removeAllChildrenWithCleanup(true);
        const ServicesOverlay& o = *m_pOverlay;
        const CCSize screen = o.screenSize();
        const ccColor3B white = ccc3(255, 255, 255);
        const ccColor3B black = ccc3(20, 20, 20);
        if (o.m_bBanner) {
            const CCRect& b = o.m_bannerFrame;
            box(b, ccc4(250, 250, 250, 255));
            // A one-point grey line along the strip's top edge.
            box(CCRect(b.origin.x, b.origin.y, b.size.width, 1), ccc4(160, 160, 160, 255));
            // The word is centred over the whole strip at 0.35 of its height. bannerTextFrame
            // relies on this and takes the middle half of the strip.
            text("广告", b, b.size.height * kBannerTextSize, ccc3(90, 90, 90));
        }
        if (o.m_bProgress) {
            if (o.m_bDim) {
                box(CCRect(0, 0, screen.width, screen.height), ccc4(0, 0, 0, 128));
            }
            // For example, on a 320×480 screen the 240×110 box starts at (40, 185).
            const CCRect hud((screen.width - 240) / 2, (screen.height - 110) / 2, 240, 110);
            box(hud, ccc4(40, 40, 40, 220));
            text("...", CCRect(hud.origin.x, hud.origin.y + 10, hud.size.width, 40), 24, white);
            text(o.m_progressLabel, CCRect(hud.origin.x + 10, hud.origin.y + 50, hud.size.width - 20, 50), 13, white);
        }
        if (!o.m_alerts.empty()) {
            const auto& alert = o.m_alerts.back();
            box(CCRect(0, 0, screen.width, screen.height), ccc4(0, 0, 0, 100));
            const CCRect a = o.alertFrame();
            box(a, ccc4(242, 242, 242, 255));
            text(alert.title, CCRect(a.origin.x + 10, a.origin.y + 8, a.size.width - 20, 28), 17, black);
            text(alert.message, CCRect(a.origin.x + 10, a.origin.y + 36, a.size.width - 20, 60), 13, black);
            // The line sits 45 points above the alert's bottom, just over the 44-point row of
            // buttons that alertButtonFrame lays out.
            box(CCRect(a.origin.x, a.origin.y + a.size.height - 45, a.size.width, 1), ccc4(180, 180, 180, 255));
            for (size_t i = 0; i < alert.buttons.size(); ++i) {
                const CCRect button = o.alertButtonFrame(static_cast<int>(i));
                if (i > 0) {
                    // Every button after the first gets a one-point divider on its left edge.
                    box(CCRect(button.origin.x, button.origin.y, 1, button.size.height), ccc4(180, 180, 180, 255));
                }
                text(alert.buttons[i], button, 17, ccc3(0, 110, 230));
            }
        }
        if (!o.m_cards.empty()) {
            const auto& card = o.m_cards.back();
            box(CCRect(0, 0, screen.width, screen.height), ccc4(0, 0, 0, 140));
            const CCRect c = o.cardFrame();
            box(c, ccc4(255, 255, 255, 255));
            box(CCRect(c.origin.x, c.origin.y, c.size.width, 44), ccc4(30, 30, 30, 255));
            text(card.title, CCRect(c.origin.x, c.origin.y, c.size.width, 44), 17, white);
            const CCRect picture = o.cardImageFrame();
            // The text takes the card less 110 points for the title bar, the margins and the close
            // hint, less the picture and its 8-point gap. For example, a 400-point card with a
            // picture leaves 400 − 110 − 104 = 186.
            const float textHeight = c.size.height - 110 - (card.image.empty() ? 0 : picture.size.height + 8);
            text(card.text, CCRect(c.origin.x + 12, c.origin.y + 56, c.size.width - 24, textHeight), 14, black);
            // The picture is added after the text, so it draws above it.
            if (!card.image.empty()) image(card.image, picture);
            text("（点击关闭）", CCRect(c.origin.x, c.origin.y + c.size.height - 44, c.size.width, 36), 12,
                 ccc3(120, 120, 120));
        }
    }

    ServicesOverlay* m_pOverlay;  // weak: the overlay detaches itself before it goes
    unsigned m_built = 0;
};

ServicesOverlay::ServicesOverlay() {
    s_pShared = this;
}

// The node is detached before this overlay lets go of it, because the director may keep visiting
// it. Release drops the reference taken in attachToDirector.
ServicesOverlay::~ServicesOverlay() {
    if (m_pNode != nullptr) {
        static_cast<ServicesOverlayNode*>(m_pNode)->detach();
        m_pNode->release();
    }
    if (s_pShared == this) {
        s_pShared = nullptr;
    }
}

ServicesOverlay* ServicesOverlay::shared() {
    return s_pShared;
}

// The node is made only once. Calling this again installs the same node again.
void ServicesOverlay::attachToDirector() {
    if (m_pNode == nullptr) {
        m_pNode = new ServicesOverlayNode(this);  // our own reference, released at destruction
        m_pNode->init();
    }
    CCDirector::sharedDirector()->setNotificationNode(m_pNode);
}

CCSize ServicesOverlay::screenSize() const {
    const DeviceProfile& device = CCDevice::getProfile();
    return CCSize(device.widthInPoints, device.heightInPoints);
}

void ServicesOverlay::setBanner(const CCRect& frame) {
    m_bBanner = true;
    m_bannerFrame = frame;
    // changed() bumps the version, and the node rebuilds on its next visit.
    changed();
}

void ServicesOverlay::showProgress(const std::string& label, bool dimBackground) {
    m_bProgress = true;
    m_progressLabel = label;
    m_bDim = dimBackground;
    changed();
}

void ServicesOverlay::hideProgress() {
    // The version is bumped only when the progress was shown, so a redundant hide causes no
    // rebuild.
    if (m_bProgress) {
        m_bProgress = false;
        changed();
    }
}

int ServicesOverlay::pushAlert(const std::string& title, const std::string& message,
                               const std::vector<std::string>& buttons, std::function<void(int)> onClick) {
    // Alerts and cards draw their ids from one counter that starts at 1.
    const int id = m_nextId++;
    m_alerts.push_back(Alert{id, title, message, buttons, std::move(onClick)});
    changed();
    return id;
}

bool ServicesOverlay::clickAlert(int buttonIndex) {
    if (m_alerts.empty() || buttonIndex < 0 || buttonIndex >= static_cast<int>(m_alerts.back().buttons.size())) {
        return false;
    }
    // The alert goes first: its handler may show the next one.
    Alert alert = std::move(m_alerts.back());
    m_alerts.pop_back();
    // The alert leaves the model before its handler runs. An alert pushed by the handler bumps the
    // version again and ends up on top.
    changed();
    if (alert.onClick) {
        alert.onClick(buttonIndex);
    }
    return true;
}

int ServicesOverlay::showCard(const std::string& title, const std::string& text, std::function<void()> onClose,
                              const std::string& image) {
    const int id = m_nextId++;
    m_cards.push_back(Card{id, title, text, std::move(onClose), image});
    changed();
    return id;
}

bool ServicesOverlay::closeTopCard() {
    if (m_cards.empty()) {
        return false;
    }
    // As with alerts, the card is taken off the stack before its handler, so the handler can show
    // another card.
    Card card = std::move(m_cards.back());
    m_cards.pop_back();
    changed();
    if (card.onClose) {
        card.onClose();
    }
    return true;
}

CCRect ServicesOverlay::alertFrame() const {
    const CCSize screen = screenSize();
    // A 270×150 box centred on the screen.
    return CCRect((screen.width - 270) / 2, (screen.height - 150) / 2, 270, 150);
}

CCRect ServicesOverlay::cardFrame() const {
    // 20 points from the sides and 40 from the top and the bottom, but never over the banner's
    // words: a pad's strip is 90 points high, and its words stand higher than 40 points from the
    // bottom, so a page ending there would cut through them.
    const CCSize screen = screenSize();
    float bottom = screen.height - 40;
    if (m_bBanner) {
        // For example, on a screen 1024 high with a strip at y 934 that is 90 high, the words
        // begin at 956.5. The bottom becomes min(984, 956) = 956, and the card is 916 high.
        bottom = std::min(bottom, std::floor(bannerTextFrame().getMinY()));
    }
    // The card starts 40 points down, and its height ends it at the bottom computed above.
    return CCRect(20, 40, screen.width - 40, bottom - 40);
}

CCRect ServicesOverlay::bannerTextFrame() const {
    const CCRect& b = m_bannerFrame;
    return CCRect(b.origin.x, b.origin.y + b.size.height / 4, b.size.width, b.size.height / 2);
}

CCRect ServicesOverlay::cardImageFrame() const {
    // An empty rectangle when there is no card, or the top card has no picture.
    if (m_cards.empty() || m_cards.back().image.empty()) {
        return CCRect();
    }
    const CCRect c = cardFrame();
    const float side = 96;
    // A 96-point square, centred across the card and sitting 8 points above the 44-point close
    // hint. For example, a card at (20, 40, 280, 400) puts it at (112, 292).
    return CCRect(c.origin.x + (c.size.width - side) / 2, c.origin.y + c.size.height - 44 - 8 - side, side, side);
}

CCRect ServicesOverlay::alertButtonFrame(int buttonIndex) const {
    if (m_alerts.empty() || buttonIndex < 0 || buttonIndex >= static_cast<int>(m_alerts.back().buttons.size())) {
        return CCRect();
    }
    const CCRect a = alertFrame();
    // The buttons share the width equally. For example, two buttons in 270 points are 135 each,
    // and button 1 starts 135 points in.
    const float width = a.size.width / static_cast<float>(m_alerts.back().buttons.size());
    return CCRect(a.origin.x + width * static_cast<float>(buttonIndex), a.origin.y + a.size.height - 44, width, 44);
}

bool ServicesOverlay::handleTouch(const host::HostEvent& event) {
    using Type = host::HostEvent::Type;
    // Window pixels to device points.
    const CCSize screen = screenSize();
    // The window's width over the screen's width in points is preferred, and the device's scale is
    // the fallback. For example, a 640-pixel window over 320 points gives 2.
    float pixelsPerPoint = CCDevice::getProfile().scale;
    if (LinuxGLView* view = LinuxGLView::sharedEGLView()) {
        if (view->getWidth() > 0) {
            pixelsPerPoint = static_cast<float>(view->getWidth()) / screen.width;
        }
    }
    const CCPoint p(event.x / pixelsPerPoint, event.y / pixelsPerPoint);

    // While a touch is tracked, its moves are swallowed and its end or cancel stops the tracking.
    // Other fingers are swallowed only while something modal is shown.
    if (m_bTracking) {
        if (event.touchId != m_trackedId) {
            return !m_alerts.empty() || !m_cards.empty() || m_bProgress;
        }
        if (event.type == Type::TouchMoved) {
            return true;
        }
        m_bTracking = false;
        // An event that stops the tracking but is not TouchEnded (a cancel) ends it without a
        // click.
        if (event.type != Type::TouchEnded) {
            return true;
        }
        // The click: what is on top answers it.
        if (!m_cards.empty()) {
            closeTopCard();
        } else if (!m_alerts.empty()) {
            // Under an alert, only a touch that ends inside a button clicks it. Elsewhere the
            // touch is still taken, but nothing happens.
            const size_t buttons = m_alerts.back().buttons.size();
            for (size_t i = 0; i < buttons; ++i) {
                if (alertButtonFrame(static_cast<int>(i)).containsPoint(p)) {
                    clickAlert(static_cast<int>(i));
                    break;
                }
            }
        } else if (!m_bProgress && m_bBanner && m_bannerFrame.containsPoint(p) && m_bannerClick) {
            m_bannerClick();
        }
        return true;
    }
    // A move or an end that the overlay never took belongs to the game.
    if (event.type != Type::TouchBegan) {
        return false;
    }
    const bool modal = !m_cards.empty() || !m_alerts.empty() || m_bProgress;
    // A new touch is taken anywhere while a card, an alert or the progress is up. Otherwise it is
    // taken only on the banner.
    if (modal || (m_bBanner && m_bannerFrame.containsPoint(p))) {
        m_bTracking = true;
        m_trackedId = event.touchId;
        return true;
    }
    return false;
}

}  // namespace engine
