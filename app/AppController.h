// The application controller: the platform side's application delegate. It builds the window and
// the GL view, installs the root view controller, receives the game's bridge requests, sets up the
// platform services and starts the game's application object; then it forwards the application's
// life-cycle events (active, background, memory, URLs, notifications, termination).
#pragma once

#include "HostObject.h"
#include "RootViewController.h"
#include "SimulatedBanner.h"
#include "SimulatedOfferWall.h"
#include "SimulatedStore.h"

#include <jansson.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {

class LinuxGLView;
class ServicesOverlay;

namespace host {
class HostGLSurface;
}

class AppController : public host::HostObject, public SimulatedBannerDelegate, public OfferWallDelegate {
public:
    // The application's name as the player sees it beside the game (the window's title, the title
    // of what is shared): the name the title screen shows, and what the game is, in Chinese.
    static constexpr const char* kDisplayName = "Quorlin 三消游戏";

    // What the program tells the launch: where to draw.
    struct LaunchOptions {
        bool headless = false;
        std::string title = kDisplayName;
    };

    AppController();
    ~AppController() override;

    // The one controller of the process (the last made that still exists), or null.
    static AppController* sharedController();

    // Builds the window, GL view and services, then runs the shared application (which returns
    // only when its frame loop ends, unless a test installed a runner that returns at once).
    // False when no GL surface can be made.
    bool didFinishLaunchingWithOptions(const LaunchOptions& options);

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    void didReceiveLocalNotification(json_t* notification);
    void applicationDidReceiveMemoryWarning();
    bool openURL(const std::string& url, const std::string& sourceApplication);

    // The bridge's requests (each takes the parameters dictionary, borrowed; an empty object when
    // the game sent none). They are also the selectors "startAd:" ... of this object.
    void startAd(json_t* params);
    void startShare(json_t* params);
    void startOffer(json_t* params);
    void startFeedback(json_t* params);
    void startExchangeAd(json_t* params);
    void startFollowWeibo(json_t* params);
    void startRec(json_t* params);
    void startRate(json_t* params);
    void startBuy(json_t* params);
    void startAlarm(json_t* params);
    // Arms the 30-second watchdog of one purchase.
    void checkIAP(int purchase);
    // The watchdog alert's answer for a purchase.
    void alertViewClickedButtonAtIndex(int purchase, int buttonIndex, int tag);
    // Delivers the local notifications that have fallen due (called once per turn of the run loop).
    void deliverDueNotifications();

    // Whether a purchase is still waiting for the store.
    bool isPurchasePending() const;

    // The banner's questions.
    std::string bannerPublisherId() override;
    std::string bannerAppSpec() override;
    bool bannerShouldUseLocation() override { return false; }

    // The offer wall's callbacks.
    void offerWallDidStartLoad() override;
    void offerWallDidFinishLoad() override;
    void offerWallDidFailLoad(const std::string& error) override;
    void offerWallDidClose() override;
    void offerWallDidFinishCheckPoints(int totalPoints, int consumedPoints) override;
    void offerWallDidFailCheckPoints(const std::string& error) override;
    void offerWallDidFinishConsume(int statusCode, int totalPoints, int consumedPoints) override;
    void offerWallDidFailConsume(const std::string& error) override;

    // The build settings. The application key, shared with the game's analytics, is
    // game_settings::applicationKey().
    static const char* const kChatAppId;
    static const char* const kOfferWallPublisherId;
    static const char* const kBannerPublisherId;
    static const char* const kProductPageURL;
    static const char* const kStoreAppId;
    static const char* const kMicroblogAccount;
    // The alert body of the hearts notification.
    static const char* const kHeartsNotificationBody;
    // The longest delay a notification is scheduled for: a week.
    static const int kMaximumAlarmDelay = 7 * 24 * 3600;

    // The script's answers for what a player would click: a button of the shown alert, the store
    // sheet's outcome ("approve", "cancel", "fail") for the oldest pending purchase. False when
    // there is nothing to answer.
    bool clickAlertButton(int index);
    bool resolvePendingPurchase(const std::string& outcome);

    // The life-cycle state as the window or the script moved it.
    bool isActive() const { return m_bActive; }
    bool isInBackground() const { return m_bInBackground; }
    bool isTerminated() const { return m_bTerminated; }

    LinuxGLView* window() const { return m_pGLView.get(); }
    RootViewController* viewController() { return m_pViewController.get(); }

    SimulatedBanner* sharedAdView() const { return m_pSharedAdView.get(); }

private:
    // One purchase from its request to its answer.
    struct Purchase {
        int id;
        std::string answerName;
        std::string index;
        bool hasOrderId;
        std::string orderId;
        bool finished;
    };
    // A store transaction whose answer went to the game, and the order it answers.
    struct Delivery {
        SimulatedStore::Transaction transaction;
        std::string orderId;
    };
    // Sends the purchase's answer; a charged purchase's answer carries its store transaction (not
    // 0), which is finished once the game has taken the answer and settled its order.
    void answerPurchase(int purchase, bool success, const char* productId, SimulatedStore::Transaction transaction = 0);
    // Hands the transactions the store kept from an earlier run (or hands over again) to the game,
    // together: one message for each name the game asked to be answered with, carrying their
    // answers as a list under "answers", so that the game settles them in one write of its values
    // and the store finishes them in one write of its file. Each answer's pack is the one the store
    // charged (its product), its order the payload's, or one made from the transaction's number
    // when the payload has none.
    static void restorePurchases(const std::vector<SimulatedStore::Restored>& transactions);
    // Finishes the store transactions whose answers the game has taken, once the game's values are
    // on disk and show their orders settled; the others (a credit refused, or not stored) the store
    // keeps, whole, and hands over again at the next start.
    static void finishIfStored(const std::vector<Delivery>& deliveries);
    void updateWindowTitle(int badge);
    // Asks the offer wall for its balance, or once the request on its way is answered.
    void askOfferWallBalance();
    // The offer wall's request on its way was answered (or will never be asked).
    void offerWallRequestDone();

    std::unique_ptr<LinuxGLView> m_pGLView;                         // owned: the window and its GL view
    std::unique_ptr<RootViewController> m_pViewController;          // owned
    std::unique_ptr<ServicesOverlay> m_pOverlay;                    // owned
    std::unique_ptr<SimulatedBanner> m_pSharedAdView;               // owned
    std::unique_ptr<SimulatedOfferWall> m_pOfferWallController;     // owned; null after termination
    std::unique_ptr<SimulatedOfferWallPoints> m_pOfferWallManager;  // owned; likewise
    // The offer wall is asked one thing at a time: a balance taken before a consumption on its way
    // has reached the wall shows fewer consumed than the count stored for it, as an account
    // started again does, and its points would be credited again.
    bool m_offerWallBusy = false;         // a balance or a consumption asked and not yet answered
    bool m_offerWallAskAgain = false;     // the wall closed meanwhile: its balance is asked next
    int m_offerWallConsumedBefore = 0;    // the consumption on its way: the balance's consumed count
    int m_offerWallConsumeRequested = 0;  // and the points it asks for
    std::vector<Purchase> m_purchases;    // every purchase of the run; id n is at n - 1
    std::string m_title;
    bool m_bActive = false;
    bool m_bInBackground = false;
    bool m_bTerminated = false;
};

}  // namespace engine
