// The application controller: launch, life-cycle forwarding, and the bridge's requests served by
// the simulated platform services.
#include "AppController.h"

#include "CCApplication.h"
#include "CCDevice.h"
#include "CCDirector.h"
#include "CCUserDefault.h"
#include "FreeCoinsRewards.h"
#include "GameData.h"
#include "GameSettings.h"
#include "HostClock.h"
#include "HostFiles.h"
#include "HostGLSurface.h"
#include "HostLog.h"
#include "HostMainQueue.h"
#include "LinuxGLView.h"
#include "LinuxNDKHelper.h"
#include "PurchaseLedger.h"
#include "ServicesOverlay.h"
#include "SimulatedAlert.h"
#include "SimulatedChatApp.h"
#include "SimulatedFeedback.h"
#include "SimulatedNotifications.h"
#include "SimulatedProgressOverlay.h"
#include "SimulatedRecommendedApps.h"
#include "SimulatedShareService.h"
#include "SimulatedStore.h"
#include "SimulatedURLOpener.h"

#include <sys/stat.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <set>

namespace engine {
namespace {

AppController* s_pSharedController = nullptr;  // weak: the program owns the controller
// Owned, never deleted (see the destructor): the view of each run the process made, so that a
// later run's keeps the earlier ones reachable.
std::vector<LinuxGLView*>* const s_keptViews = new std::vector<LinuxGLView*>;

// The store's products, by the index of the game's pack.
constexpr int kPackCount = 4;
const char* const kProductIds[kPackCount] = {
    "org.kelvorin.three.brisolade.coins1",
    "org.kelvorin.three.brisolade.coins2",
    "org.kelvorin.three.brisolade.coins3",
    "org.kelvorin.three.brisolade.coins4",
};
// The pack a product of the store is, or -1.
int packOfProduct(const std::string& productId) {
    for (int i = 0; i < kPackCount; ++i) {
        if (productId == kProductIds[i]) {
            return i;
        }
    }
    return -1;
}
// The pack an index names as the game sends it ("0" to "3"), or -1.
int packOfIndex(const std::string& index) {
    for (int i = 0; i < kPackCount; ++i) {
        if (index == std::to_string(i)) {
            return i;
        }
    }
    return -1;
}

const char* const kProgressLabel = "正在与服务器通信，请耐心等待";
// New offer-wall points that the coins cannot take: they stay on the wall for a later balance.
const char* const kOfferWallCoinsFull = "金币已达上限，积分暂不兑换，仍保留在积分墙上";
const double kWatchdogSeconds = 30.0;

// The text of a string member of the parameters; empty when it is missing or not a string.
std::string text(json_t* params, const char* key) {
    const char* value = json_string_value(json_object_get(params, key));
    return value != nullptr ? value : "";
}

// The parameters as the log shows them.
std::string describe(json_t* params) {
    char* dumped = json_dumps(params, JSON_COMPACT | JSON_PRESERVE_ORDER);
    std::string result = dumped != nullptr ? dumped : "{}";
    std::free(dumped);
    return result;
}

void logRequest(const char* line, json_t* params) {
    host::hostLog("%s", line);
    host::hostLog("Passed params are : %s", describe(params).c_str());
}

// The whole seconds a text starts with, as the platform's integer value of a text reads them
// (leading blanks, a sign, digits; anything else ends the number). Not a number: 0.
long long leadingInteger(const std::string& value) {
    size_t i = value.find_first_not_of(" \t\n");
    if (i == std::string::npos) {
        return 0;
    }
    bool negative = false;
    if (value[i] == '+' || value[i] == '-') {
        negative = value[i] == '-';
        ++i;
    }
    long long number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10 + (value[i] - '0');
        if (number > INT_MAX) {
            number = INT_MAX;  // far past any cap; stop growing
        }
    }
    return negative ? -number : number;
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The share image inside the documents folder: a relative path without "..", whose real location
// (symbolic links resolved) is still inside the folder. Empty when it is not, or not a file.
std::string documentsFile(const std::string& relative) {
    if (relative.empty() || relative[0] == '/') {
        return "";
    }
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t end = relative.find('/', start);
        const std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") {
            return "";
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    const std::string documents = host::userDataDirectory();
    char* realDocuments = ::realpath(documents.c_str(), nullptr);
    char* realFile = ::realpath((documents + relative).c_str(), nullptr);
    std::string result;
    if (realDocuments != nullptr && realFile != nullptr) {
        const std::string folder = std::string(realDocuments) + "/";
        const std::string file = realFile;
        if (file.compare(0, folder.size(), folder) == 0 && isRegularFile(file)) {
            result = file;
        }
    }
    std::free(realDocuments);
    std::free(realFile);
    return result;
}

}  // namespace

const char* const AppController::kChatAppId = "wx4e8c1a9d7b2f6e03";
const char* const AppController::kOfferWallPublisherId = "96ZJ2b8QzeAuxwTNPd";
const char* const AppController::kBannerPublisherId = "5b2e9c41";
const char* const AppController::kProductPageURL = "https://match-three.example.org/";
const char* const AppController::kStoreAppId = "1034567892";
const char* const AppController::kMicroblogAccount = "2817364950";
const char* const AppController::kHeartsNotificationBody = "心已经补满了，回来看看吧~";

AppController::AppController() : host::HostObject("AppController") {
    s_pSharedController = this;
    // The bridge performs the requests by their selector text.
    const struct {
        const char* selector;
        void (AppController::*handler)(json_t*);
    } requests[] = {
        {"startAd:", &AppController::startAd},
        {"startShare:", &AppController::startShare},
        {"startOffer:", &AppController::startOffer},
        {"startFeedback:", &AppController::startFeedback},
        {"startExchangeAd:", &AppController::startExchangeAd},
        {"startFollowWeibo:", &AppController::startFollowWeibo},
        {"startRec:", &AppController::startRec},
        {"startRate:", &AppController::startRate},
        {"startBuy:", &AppController::startBuy},
        {"startAlarm:", &AppController::startAlarm},
    };
    for (const auto& request : requests) {
        auto handler = request.handler;
        addMethod(request.selector, [this, handler](json_t* params) -> json_t* {
            json_t* dictionary = json_is_object(params) ? params : nullptr;
            json_t* empty = dictionary == nullptr ? json_object() : nullptr;
            (this->*handler)(dictionary != nullptr ? dictionary : empty);
            json_decref(empty);
            return nullptr;
        });
    }
}

AppController::~AppController() {
    // The window and its GL view stay for the life of the process: closing the display unloads the
    // GL driver, and the leak checker could then no longer tell the driver's own allocations from
    // the engine's.
    if (m_pGLView) {
        s_keptViews->push_back(m_pGLView.release());
    }
    SimulatedNotifications::shared().setBadgeListener(nullptr);
    if (LinuxNDKHelper::receiver() == this) {
        LinuxNDKHelper::SetNDKReciever(nullptr);
    }
    if (s_pSharedController == this) {
        s_pSharedController = nullptr;
    }
}

AppController* AppController::sharedController() {
    return s_pSharedController;
}

bool AppController::didFinishLaunchingWithOptions(const LaunchOptions& options) {
    // The window and its GL view, the device's screen in pixels, RGBA8 with depth 24 and stencil 8.
    const DeviceProfile& device = CCDevice::getProfile();
    host::SurfaceOptions surfaceOptions;
    surfaceOptions.width = device.widthInPixels();
    surfaceOptions.height = device.heightInPixels();
    surfaceOptions.title = options.title;
    surfaceOptions.forceHeadless = options.headless;
    m_title = options.title;
    std::unique_ptr<host::HostGLSurface> surface = host::HostGLSurface::create(surfaceOptions);
    if (!surface) {
        host::hostWarning("cannot open a GL surface: no window and no headless EGL display");
        return false;
    }
    m_pGLView = std::make_unique<LinuxGLView>(std::move(surface));

    // The root view controller holds the GL view; the window keeps the portrait shape.
    m_pViewController = std::make_unique<RootViewController>();
    m_pViewController->setWantsFullScreenLayout(true);
    m_pViewController->setView(m_pGLView.get());

    // What the services show is drawn over the game and takes the touches it answers.
    m_pOverlay = std::make_unique<ServicesOverlay>();
    m_pOverlay->attachToDirector();
    m_pGLView->setTouchInterceptor([this](const host::HostEvent& event) { return m_pOverlay->handleTouch(event); });

    // Notifications that fell due while the program was closed set the badge now; the launch then
    // clears it.
    SimulatedNotifications& notifications = SimulatedNotifications::shared();
    notifications.setBadgeListener([this](int badge) { updateWindowTitle(badge); });
    notifications.load();
    notifications.takeDue();
    notifications.setApplicationIconBadgeNumber(0);

    LinuxNDKHelper::SetNDKReciever(this);

    SimulatedShareService& share = SimulatedShareService::shared();
    share.setAppKey(game_settings::applicationKey());
    SimulatedChatApp::registerApp(kChatAppId);
    share.setChatAppId(kChatAppId);
    share.setShareTargets({"microblog", "chatAppSession", "chatAppTimeline", "socialNetwork"});

    // The banner at the bottom of the root view: 728 x 90 centred on a tablet, 320 x 48 at the
    // left on a phone.
    const bool isPad = device.idiom == DeviceIdiom::Pad;
    const float viewHeight = device.heightInPoints;
    m_pSharedAdView = std::make_unique<SimulatedBanner>("Banner", 0);
    host::hostLog("adheight: %d, isIpad: %d", static_cast<int>(viewHeight - 48), isPad ? 1 : 0);
    if (isPad) {
        const float x = (device.widthInPoints - 728) / 2;
        host::hostLog("_adX: %f", x);
        m_pSharedAdView->setFrame(CCRect(x, viewHeight - 90, 728, 90));
    } else {
        m_pSharedAdView->setFrame(CCRect(0, viewHeight - 48, 320, 48));
    }
    m_pSharedAdView->setDelegate(this);
    m_pSharedAdView->start();

    m_pOfferWallController = std::make_unique<SimulatedOfferWall>(kOfferWallPublisherId);
    m_pOfferWallController->setDelegate(this);
    m_pOfferWallManager = std::make_unique<SimulatedOfferWallPoints>(kOfferWallPublisherId, "");
    m_pOfferWallManager->setDelegate(this);

    SimulatedStore::sharedManager().setRestorationHandler(&AppController::restorePurchases);
    SimulatedStore::sharedManager().start();
    m_bActive = true;

    if (CCApplication* application = CCApplication::sharedApplication()) {
        application->run();
    }
    return true;
}

void AppController::updateWindowTitle(int badge) {
    if (m_pGLView == nullptr || m_pGLView->getSurface() == nullptr) {
        return;
    }
    m_pGLView->getSurface()->setTitle(badge > 0 ? m_title + " (" + std::to_string(badge) + ")" : m_title);
}

void AppController::applicationWillResignActive() {
    if (!m_bActive) {
        return;
    }
    m_bActive = false;
    CCDirector* director = CCDirector::sharedDirector();
    director->pause();
    host::hostLog("applicationWillResignActive: the director pauses, frame interval %.2f s",
                  director->getAnimationInterval());
}

void AppController::applicationDidBecomeActive() {
    if (m_bActive) {
        return;
    }
    m_bActive = true;
    CCDirector* director = CCDirector::sharedDirector();
    director->resume();
    host::hostLog("applicationDidBecomeActive: the director resumes, frame interval %.4f s",
                  director->getAnimationInterval());
    SimulatedShareService::shared().applicationDidBecomeActive();
    SimulatedNotifications::shared().setApplicationIconBadgeNumber(0);
}

void AppController::applicationDidEnterBackground() {
    if (m_bInBackground) {
        return;
    }
    m_bInBackground = true;
    if (CCApplication* application = CCApplication::sharedApplication()) {
        application->applicationDidEnterBackground();
    }
}

void AppController::applicationWillEnterForeground() {
    if (!m_bInBackground) {
        return;
    }
    m_bInBackground = false;
    if (CCApplication* application = CCApplication::sharedApplication()) {
        application->applicationWillEnterForeground();
    }
}

void AppController::applicationWillTerminate() {
    if (m_bTerminated) {
        return;
    }
    m_bTerminated = true;
    host::hostLog("applicationWillTerminate");
    if (m_pOfferWallController) {
        m_pOfferWallController->setDelegate(nullptr);
        m_pOfferWallController.reset();
    }
    if (m_pOfferWallManager) {
        m_pOfferWallManager->setDelegate(nullptr);
        m_pOfferWallManager.reset();
    }
}

void AppController::didReceiveLocalNotification(json_t* notification) {
    host::hostLog("didReceiveLocalNotification: %s", describe(notification).c_str());
    SimulatedNotifications::shared().setApplicationIconBadgeNumber(0);
}

void AppController::deliverDueNotifications() {
    const std::vector<LocalNotification> due = SimulatedNotifications::shared().takeDue();
    // In the background the platform only shows them (the badge is set); in the foreground the
    // application receives them.
    if (m_bInBackground || m_bTerminated) {
        return;
    }
    for (const LocalNotification& n : due) {
        json_t* record = json_pack("{s:s, s:i}", "alertBody", n.alertBody.c_str(), "badge", n.badgeNumber);
        didReceiveLocalNotification(record);
        json_decref(record);
    }
}

void AppController::applicationDidReceiveMemoryWarning() {
    host::hostLog("applicationDidReceiveMemoryWarning");
    CCDirector::sharedDirector()->purgeCachedData();
}

bool AppController::openURL(const std::string& url, const std::string& sourceApplication) {
    host::hostLog("openURL: %s from %s", url.c_str(), sourceApplication.c_str());
    return SimulatedShareService::shared().handleOpenURL(url);
}

bool AppController::clickAlertButton(int index) {
    return SimulatedAlert::click(index);
}

bool AppController::resolvePendingPurchase(const std::string& outcome) {
    return SimulatedStore::sharedManager().answerOldest(outcome);
}

// --- requests ---

void AppController::startAd(json_t* params) {
    logRequest("ios startAd", params);
    (void)text(params, "show");  // the banner set up at launch always shows
}

void AppController::startShare(json_t* params) {
    logRequest("ios startShare", params);
    const std::string content = text(params, "content");
    const std::string imagePath = text(params, "imagePath");
    const std::string bundleName = kDisplayName;
    host::hostLog("bundleName: %s", bundleName.c_str());

    ShareData data;
    data.text = content;
    data.title = bundleName;
    data.timelineTitle = content;
    data.conversationLink = kProductPageURL;
    data.timelineLink = kProductPageURL;
    data.messageType = 3;
    if (imagePath.empty()) {
        data.image = "bundle:icon.png";
        data.messageType = 4;
    } else {
        // Only a file inside the documents folder is read; anything else shares without an image.
        data.image = documentsFile(imagePath);
        data.messageType = 2;
        if (data.image.empty()) {
            host::hostLog("startShare: no image: '%s' is not a file inside the documents folder", imagePath.c_str());
        }
    }
    SimulatedShareService::shared().showSharePanel(data);
}

void AppController::startOffer(json_t*) {
    if (m_pOfferWallController) {
        m_pOfferWallController->present();
    }
}

void AppController::startFeedback(json_t*) {
    SimulatedFeedback::show(game_settings::applicationKey());
}

void AppController::startExchangeAd(json_t*) {
    // Cover-vertical transition (0) and a black navigation bar (1), presented animated.
    SimulatedRecommendedApps::present(0, 1, true);
}

void AppController::startFollowWeibo(json_t*) {
    host::hostLog("ios startFollowWeibo");
    SimulatedShareService& share = SimulatedShareService::shared();
    if (share.isSignedInToMicroblog()) {
        share.followAccounts({kMicroblogAccount});
        return;
    }
    share.signInToMicroblog([](int code) {
        host::hostLog("response is %d", code);
        if (code == 200) {
            SimulatedShareService::shared().followAccounts({kMicroblogAccount});
        }
    });
}

void AppController::startRec(json_t* params) {
    logRequest("ios startRec", params);
    SimulatedURLOpener::openURL(text(params, "apkurl"));
}

void AppController::startRate(json_t* params) {
    logRequest("ios startRate", params);
    SimulatedURLOpener::openURL(std::string("itms-apps://itunes.apple.com/app/id") + kStoreAppId +
                                "?action=write-review");
}

void AppController::startBuy(json_t* params) {
    host::hostLog("ios startBuy");
    const std::string answerName = text(params, "to_be_called");
    const std::string index = text(params, "index");
    json_t* orderId = json_object_get(params, "orderId");
    const int product = packOfIndex(index);
    Purchase purchase{static_cast<int>(m_purchases.size()) + 1,
                      answerName,
                      index,
                      json_is_string(orderId),
                      text(params, "orderId"),
                      false};
    if (product < 0) {
        // Refused before the overlay, which nothing would ever hide: answered as a failure.
        host::hostLog("Passed params are : %s", describe(params).c_str());
        host::hostLog("startBuy: index '%s' is not 0 to 3; answered as a failure", host::escapeLogText(index).c_str());
        m_purchases.push_back(purchase);
        const int id = purchase.id;
        host::postToMainQueue([this, id] { answerPurchase(id, false, nullptr); });
        return;
    }
    SimulatedProgressOverlay::showOnWindow(kProgressLabel, true, true);
    host::hostLog("Passed params are : %s", describe(params).c_str());
    host::hostLog("to_be_called: %s, index: %s", host::escapeLogText(answerName).c_str(),
                  host::escapeLogText(index).c_str());
    m_purchases.push_back(purchase);
    const int id = purchase.id;
    // What the answer needs, kept by the store with a charged transaction in case the program
    // stops before the game has taken it.
    json_t* payload = json_pack("{s:s, s:s}", "to_be_called", answerName.c_str(), "index", index.c_str());
    if (json_is_string(orderId)) {
        json_object_set(payload, "orderId", orderId);
    }
    SimulatedStore::sharedManager().buyProduct(
        kProductIds[product], payload,
        [this, id](const std::string& productId, SimulatedStore::Transaction transaction) {
            host::hostLog("Purchased: %s", host::escapeLogText(productId).c_str());
            answerPurchase(id, true, productId.c_str(), transaction);
        },
        [this, id] {
            host::hostLog("User Cancelled Transaction");
            answerPurchase(id, false, nullptr);
        });
    json_decref(payload);
    checkIAP(id);
    host::hostLog("ios startBuy end");
}

void AppController::finishIfStored(const std::vector<Delivery>& deliveries) {
    // The game has taken the answers; the store may forget a transaction only once the values on
    // disk show its order settled, or a refused credit or a stop would lose what was paid for.
    if (!CCUserDefault::sharedUserDefault()->flush()) {
        for (const Delivery& delivery : deliveries) {
            host::hostLog("transaction %lld: the game's values cannot be saved; the store keeps it for the next start",
                          static_cast<long long>(delivery.transaction));
        }
        return;
    }
    PurchaseLedger ledger(*GameData::sharedGameData());
    std::vector<SimulatedStore::Transaction> settled;
    for (const Delivery& delivery : deliveries) {
        if (ledger.isSettled(delivery.orderId)) {
            settled.push_back(delivery.transaction);
            continue;
        }
        host::hostLog(
            "transaction %lld: order %s is not settled in the game's values; the store keeps it for the "
            "next start",
            static_cast<long long>(delivery.transaction), host::escapeLogText(delivery.orderId).c_str());
    }
    SimulatedStore::sharedManager().finishTransactions(settled);
}

void AppController::answerPurchase(int id, bool success, const char*, SimulatedStore::Transaction transaction) {
    Purchase& purchase = m_purchases[static_cast<size_t>(id - 1)];
    if (purchase.finished) {
        return;
    }
    purchase.finished = true;
    json_t* answer = json_object();
    json_object_set_new(answer, "success", json_boolean(success));
    json_object_set_new(answer, "index", json_string(purchase.index.c_str()));
    if (purchase.hasOrderId) {
        json_object_set_new(answer, "orderId", json_string(purchase.orderId.c_str()));
    }
    std::function<void()> delivered;
    if (transaction != 0) {
        // The store's word that it charged: the game credits the order even when it has lost it.
        json_object_set_new(answer, "transaction", json_string(std::to_string(transaction).c_str()));
        delivered = [delivery = Delivery{transaction, purchase.orderId}] { finishIfStored({delivery}); };
    }
    LinuxNDKHelper::SendMessage(purchase.answerName, answer, std::move(delivered));
    json_decref(answer);
    // The overlay stays while another purchase still waits.
    if (!isPurchasePending() && SimulatedProgressOverlay::isShown()) {
        SimulatedProgressOverlay::hideOnWindow(true);
    }
}

void AppController::restorePurchases(const std::vector<SimulatedStore::Restored>& transactions) {
    // The answers for one name, sent together.
    struct Message {
        std::string name;
        json_t* answers;  // owned
        std::vector<Delivery> deliveries;
    };
    std::vector<Message> messages;
    for (const SimulatedStore::Restored& restored : transactions) {
        const SimulatedStore::Transaction transaction = restored.transaction;
        const std::string product = restored.productUnreadable ? std::string("a product that cannot be read")
                                                               : host::escapeLogText(restored.productId);
        host::hostLog("Restored purchase: %s (transaction %lld)", product.c_str(), static_cast<long long>(transaction));
        // What was charged is the store's product; the payload is only the buyer's note of it, and
        // names the pack of a product the game does not sell or the store cannot read.
        int pack = restored.productUnreadable ? -1 : packOfProduct(restored.productId);
        const std::string noted = text(restored.payload, "index");
        if (pack < 0) {
            pack = packOfIndex(noted);
        }
        if (pack < 0) {
            // Said once a run, however often the store hands the transaction over.
            static std::set<SimulatedStore::Transaction> keptWithoutPack;
            if (keptWithoutPack.insert(transaction).second) {
                host::hostLog("Restored purchase %lld: %s is no pack of the game, nor does its payload name one; kept",
                              static_cast<long long>(transaction), product.c_str());
            }
            continue;
        }
        if (!noted.empty() && noted != std::to_string(pack)) {
            host::hostLog("Restored purchase %lld: the payload names pack %s, the store charged pack %d",
                          static_cast<long long>(transaction), host::escapeLogText(noted).c_str(), pack);
        }
        std::string answerName = text(restored.payload, "to_be_called");
        if (answerName.empty()) {
            answerName = "onBuyed";
        }
        // An id the ledger cannot keep (a damaged or planted payload) would leave the charge unknown
        // for ever: the transaction's own number names the order instead.
        std::string orderId = text(restored.payload, "orderId");
        if (!PurchaseLedger::isKeepableOrderId(orderId)) {
            orderId = "store_" + std::to_string(transaction);
        }
        json_t* answer = json_object();
        json_object_set_new(answer, "success", json_true());
        json_object_set_new(answer, "index", json_string(std::to_string(pack).c_str()));
        json_object_set_new(answer, "orderId", json_string(orderId.c_str()));
        json_object_set_new(answer, "transaction", json_string(std::to_string(transaction).c_str()));
        auto message = std::find_if(messages.begin(), messages.end(),
                                    [&answerName](const Message& m) { return m.name == answerName; });
        if (message == messages.end()) {
            message = messages.insert(messages.end(), Message{answerName, json_array(), {}});
        }
        json_array_append_new(message->answers, answer);
        message->deliveries.push_back(Delivery{transaction, orderId});
    }
    for (Message& message : messages) {
        json_t* params = json_pack("{s:o}", "answers", message.answers);
        // Kept for the next start when nothing takes them now: only the game can tell they were
        // credited.
        const bool received = LinuxNDKHelper::SendMessage(
            message.name, params, [deliveries = message.deliveries] { finishIfStored(deliveries); });
        json_decref(params);
        if (!received) {
            for (const Delivery& delivery : message.deliveries) {
                host::hostLog("Restored purchase %lld: the game does not listen for '%s'; kept for the next start",
                              static_cast<long long>(delivery.transaction), host::escapeLogText(message.name).c_str());
            }
        }
    }
}

bool AppController::isPurchasePending() const {
    for (const Purchase& p : m_purchases) {
        if (!p.finished) {
            return true;
        }
    }
    return false;
}

void AppController::checkIAP(int id) {
    host::postToMainQueueAfter(kWatchdogSeconds, [this, id] {
        if (m_purchases[static_cast<size_t>(id - 1)].finished) {
            return;
        }
        SimulatedAlert::show(
            "提示", "连接服务器时间过长，是否继续等待？", {"是", "否"}, 0,
            [this, id](int buttonIndex, int tag) { alertViewClickedButtonAtIndex(id, buttonIndex, tag); });
    });
}

void AppController::alertViewClickedButtonAtIndex(int id, int buttonIndex, int tag) {
    host::hostLog("buttonIndex %d, %d", buttonIndex, tag);
    if (buttonIndex == 1) {
        // The purchase goes on; its later answer still reaches the game.
        SimulatedProgressOverlay::hideOnWindow(true);
    } else if (buttonIndex == 0) {
        checkIAP(id);
    }
}

void AppController::startAlarm(json_t* params) {
    logRequest("ios startAlarm", params);
    long long delay = leadingInteger(text(params, "delaySeconds"));
    // A negative delay is now; an absurd one is capped.
    if (delay < 0) {
        delay = 0;
    } else if (delay > kMaximumAlarmDelay) {
        delay = kMaximumAlarmDelay;
    }
    host::hostLog("startAlarm delay: %d", static_cast<int>(delay));
    SimulatedNotifications& notifications = SimulatedNotifications::shared();
    notifications.cancelAllLocalNotifications();
    LocalNotification n;
    n.fireDate = host::clock().nowMicroseconds() / 1000000 + delay;
    const char* zone = std::getenv("TZ");
    n.timeZone = zone != nullptr && *zone != '\0' ? zone : "localtime";
    n.alertBody = kHeartsNotificationBody;
    n.badgeNumber = 1;
    notifications.scheduleLocalNotification(n);
}

// --- banner and offer wall ---

std::string AppController::bannerPublisherId() {
    return kBannerPublisherId;
}

std::string AppController::bannerAppSpec() {
    return kBannerPublisherId;
}

void AppController::offerWallDidStartLoad() {
    host::hostLog("offer wall: loading started");
}

void AppController::offerWallDidFinishLoad() {
    host::hostLog("offer wall: loading finished");
}

void AppController::offerWallDidFailLoad(const std::string& error) {
    host::hostLog("offer wall: loading failed: %s", error.c_str());
}

void AppController::offerWallDidClose() {
    host::hostLog("offer wall: closed");
    askOfferWallBalance();
}

void AppController::askOfferWallBalance() {
    if (!m_pOfferWallManager) {
        return;
    }
    if (m_offerWallBusy) {
        host::hostLog("offer wall: an answer is still on its way; the balance is asked after it");
        m_offerWallAskAgain = true;
        return;
    }
    m_offerWallBusy = true;
    m_pOfferWallManager->requestOnlinePointCheck();
}

void AppController::offerWallRequestDone() {
    m_offerWallBusy = false;
    if (m_offerWallAskAgain) {
        m_offerWallAskAgain = false;
        askOfferWallBalance();
    }
}

void AppController::offerWallDidFinishCheckPoints(int totalPoints, int consumedPoints) {
    host::hostLog("offer wall: total points %d, consumed points %d", totalPoints, consumedPoints);
    GameData& data = *GameData::sharedGameData();
    FreeCoinsRewards rewards(data);
    const FreeCoinsRewards::OfferWallCredit credit = rewards.creditOfferWallPoints(totalPoints, consumedPoints);
    if (credit.credited > 0) {
        host::hostLog("offer wall: %d coins added", credit.credited);
    }
    if (credit.refused) {
        SimulatedAlert::show("提示", kOfferWallCoinsFull, {"知道了"}, 0, [](int, int) {});
    }
    if (credit.toConsume <= 0 || !m_pOfferWallManager) {
        offerWallRequestDone();
        return;
    }
    // Points leave the wall only once their coins, and the count their consumption will reach,
    // are on disk: a run stopped before the answer then leaves the count asked for, which an
    // account started again shows fewer than.
    if (!data.flush()) {
        host::hostLog("offer wall: the coins cannot be saved; %d points stay on the wall", credit.toConsume);
        // Never asked for: the wall stays at the balance's count, which the next balance shows.
        rewards.noteOfferWallConsumeRefused(consumedPoints, credit.toConsume);
        offerWallRequestDone();
        return;
    }
    m_offerWallConsumedBefore = consumedPoints;
    m_offerWallConsumeRequested = credit.toConsume;
    m_pOfferWallManager->requestOnlineConsumeWithPoint(credit.toConsume);
}

void AppController::offerWallDidFailCheckPoints(const std::string& error) {
    host::hostLog("offer wall: the balance failed: %s", error.c_str());
    offerWallRequestDone();
}

void AppController::offerWallDidFinishConsume(int statusCode, int totalPoints, int consumedPoints) {
    host::hostLog("offer wall: consumed, status %d, total points %d, consumed points %d", statusCode, totalPoints,
                  consumedPoints);
    // The count the wall shows now: an account started again before the next balance shows fewer.
    FreeCoinsRewards(*GameData::sharedGameData()).noteOfferWallConsumed(consumedPoints);
    offerWallRequestDone();
}

void AppController::offerWallDidFailConsume(const std::string& error) {
    // The points were credited already; the next balance consumes them, as the wall still shows
    // the count from before this consumption.
    host::hostLog("offer wall: the consumption failed: %s", error.c_str());
    FreeCoinsRewards(*GameData::sharedGameData())
        .noteOfferWallConsumeRefused(m_offerWallConsumedBefore, m_offerWallConsumeRequested);
    offerWallRequestDone();
}

}  // namespace engine
