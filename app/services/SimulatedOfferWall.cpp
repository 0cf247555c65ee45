// The simulated offer wall and its points manager.
#include "SimulatedOfferWall.h"

#include "HostMainQueue.h"
#include "ServicesConfig.h"
#include "ServicesJournal.h"
#include "ServicesOverlay.h"

#include <jansson.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

namespace engine {
namespace {

void journal(const char* call, json_t* args) {
    host::ServicesJournal::record("offerWall", call, args);
    json_decref(args);
}

json_t* section() {
    return host::ServicesConfig::section("offerWall");
}

// A configured number of points as the wall's int, a number past int saturated rather than cut.
int pointsOf(json_t* value) {
    // A missing or non-integer value reads as 0. 5000000000 becomes 2147483647, and -5000000000
    // becomes -2147483648.
    return static_cast<int>(std::clamp<json_int_t>(json_integer_value(value), std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// The player's account on the wall's server, read from the configuration at its first use.
struct Account {
    // Set on first use, so the configuration is read once; later changes to the section do not
    // reach the account.
    bool loaded = false;
    int total = 0;
    int consumed = 0;
};
// Shared by every points manager in the process, so one manager's consumption shows in another's
// balance. It lives only in memory.
Account& account() {
    static Account a;
    if (!a.loaded) {
        a.loaded = true;
        a.total = pointsOf(json_object_get(section(), "total"));
        a.consumed = pointsOf(json_object_get(section(), "consumed"));
    }
    return a;
}

// Runs a callback later on the main queue, unless its sender has gone by then.
void later(const std::shared_ptr<bool>& alive, std::function<void()> callback) {
    // The flag is held by shared pointer, so the check still works after the sender is destroyed.
    host::postToMainQueue([alive, callback = std::move(callback)] {
        if (*alive) {
            callback();
        }
    });
}

}  // namespace

SimulatedOfferWall::SimulatedOfferWall(const std::string& publisherId)
    : m_publisherId(publisherId), m_alive(std::make_shared<bool>(true)) {
    journal("createWall", json_pack("{s:s}", "publisherId", publisherId.c_str()));
}

// Callbacks already queued see false and do nothing, so they never touch the destroyed object.
SimulatedOfferWall::~SimulatedOfferWall() {
    *m_alive = false;
}

void SimulatedOfferWall::present() {
    journal("present", nullptr);
    // Start and finish come on two separate later turns, finish after start. Each reads the
    // delegate at the time it runs.
    later(m_alive, [this] {
        if (m_pDelegate != nullptr) {
            m_pDelegate->offerWallDidStartLoad();
        }
        later(m_alive, [this] {
            if (m_pDelegate != nullptr) {
                m_pDelegate->offerWallDidFinishLoad();
            }
        });
    });
    // A local copy, since close may run from the overlay after this object is gone and then cannot
    // read m_alive.
    std::shared_ptr<bool> alive = m_alive;
    auto close = [this, alive] {
        if (!*alive) {
            return;
        }
        journal("close", nullptr);
        if (m_pDelegate != nullptr) {
            m_pDelegate->offerWallDidClose();
        }
    };
    // With an overlay, the wall closes when the card is dismissed; without one, it closes on a
    // later turn.
    if (ServicesOverlay* overlay = ServicesOverlay::shared()) {
        overlay->showCard("做任务，领金币", "安装应用，赚取金币。", close);
    } else {
        later(m_alive, close);
    }
}

SimulatedOfferWallPoints::SimulatedOfferWallPoints(const std::string& publisherId, const std::string& userId)
    : m_publisherId(publisherId), m_alive(std::make_shared<bool>(true)) {
    journal("createPointsManager",
            json_pack("{s:s, s:s}", "publisherId", publisherId.c_str(), "userId", userId.c_str()));
}

SimulatedOfferWallPoints::~SimulatedOfferWallPoints() {
    *m_alive = false;
}

void SimulatedOfferWallPoints::requestOnlinePointCheck() {
    // A missing key or any value other than true counts as not failing.
    const bool fails = json_is_true(json_object_get(section(), "balanceFails"));
    // A copy, so the answer gives the balance as it was when asked, even if a consume runs before
    // the answer arrives.
    const Account a = account();
    journal("checkPoints", fails ? json_pack("{s:b}", "failed", true)
                                 : json_pack("{s:i, s:i}", "total", a.total, "consumed", a.consumed));
    later(m_alive, [this, fails, a] {
        if (m_pDelegate == nullptr) {
            return;
        }
        if (fails) {
            m_pDelegate->offerWallDidFailCheckPoints("the balance could not be fetched");
        } else {
            m_pDelegate->offerWallDidFinishCheckPoints(a.total, a.consumed);
        }
    });
}

void SimulatedOfferWallPoints::requestOnlineConsumeWithPoint(int points) {
    // Only an explicit false refuses; a missing key leaves consumption allowed.
    json_t* configured = json_object_get(section(), "consumeSucceeds");
    // A reference, so a successful consumption changes the shared account itself.
    Account& a = account();
    // The server refuses to consume more than is left.
    const bool succeeds = !json_is_false(configured) && points > 0 && points <= static_cast<int64_t>(a.total) - a.consumed;
    // The bound is computed in 64 bits so total minus consumed cannot overflow. With total 100 and
    // consumed 30, 70 points succeed and 71 fail; 0 or fewer always fail.
    if (succeeds) {
        a.consumed += points;
    }
    // Copied for the answer, so it carries this consume's totals even if another consume runs
    // first.
    const Account after = a;
    journal("consume", json_pack("{s:i, s:b, s:i, s:i}", "points", points, "succeeded", succeeds, "total", after.total,
                                 "consumed", after.consumed));
    later(m_alive, [this, succeeds, after] {
        if (m_pDelegate == nullptr) {
            return;
        }
        if (succeeds) {
            // The status code passed here is always 0.
            m_pDelegate->offerWallDidFinishConsume(0, after.total, after.consumed);
        } else {
            m_pDelegate->offerWallDidFailConsume("the points could not be consumed");
        }
    });
}

}  // namespace engine
