// The offer wall of this host: its screen (a card over the game; loading and closing are told to
// the delegate) and its points manager, which answers the online balance and consumes points from
// the services configuration, section "offerWall": {"total": points earned, "consumed": points
// already consumed, "consumeSucceeds": bool (default true), "balanceFails": bool (default false)}.
// A successful consumption adds to the consumed points, so the next balance has them. Answers
// arrive on the main queue, never inside the call that asked.
#pragma once

#include <memory>
#include <string>

namespace engine {

// The callbacks of the offer-wall screen and its points manager.
class OfferWallDelegate {
public:
    virtual ~OfferWallDelegate() = default;
    virtual void offerWallDidStartLoad() {}
    virtual void offerWallDidFinishLoad() {}
    virtual void offerWallDidFailLoad(const std::string& error) {}
    virtual void offerWallDidClose() {}
    virtual void offerWallDidFinishCheckPoints(int totalPoints, int consumedPoints) {}
    virtual void offerWallDidFailCheckPoints(const std::string& error) {}
    virtual void offerWallDidFinishConsume(int statusCode, int totalPoints, int consumedPoints) {}
    virtual void offerWallDidFailConsume(const std::string& error) {}
};

// The offer-wall screen.
class SimulatedOfferWall {
public:
    explicit SimulatedOfferWall(const std::string& publisherId);
    ~SimulatedOfferWall();

    // Not owned; null stops the callbacks (also those already on their way).
    void setDelegate(OfferWallDelegate* delegate) { m_pDelegate = delegate; }
    OfferWallDelegate* delegate() const { return m_pDelegate; }
    // Shows the wall; it loads, and closes when clicked away.
    void present();

private:
    std::string m_publisherId;
    OfferWallDelegate* m_pDelegate = nullptr;  // weak
    std::shared_ptr<bool> m_alive;             // shared with the callbacks on their way: false once this is gone
};

// The offer wall's points manager.
class SimulatedOfferWallPoints {
public:
    SimulatedOfferWallPoints(const std::string& publisherId, const std::string& userId);
    ~SimulatedOfferWallPoints();

    void setDelegate(OfferWallDelegate* delegate) { m_pDelegate = delegate; }
    OfferWallDelegate* delegate() const { return m_pDelegate; }
    void requestOnlinePointCheck();
    void requestOnlineConsumeWithPoint(int points);

private:
    std::string m_publisherId;
    OfferWallDelegate* m_pDelegate = nullptr;  // weak
    std::shared_ptr<bool> m_alive;
};

}  // namespace engine
