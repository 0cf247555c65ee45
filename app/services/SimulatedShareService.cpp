// The simulated sharing client.
#include "SimulatedShareService.h"

#include "HostMainQueue.h"
#include "ServicesConfig.h"
#include "ServicesJournal.h"
#include "ServicesOverlay.h"

#include <jansson.h>

namespace engine {
namespace {

// Records under "share" and releases the arguments, so callers pass a new value and keep no
// pointer to it.
void journal(const char* call, json_t* args) {
    host::ServicesJournal::record("share", call, args);
    json_decref(args);
}

// Returns a new array of copied strings; the caller's pack with "o" takes over its reference.
json_t* stringList(const std::vector<std::string>& items) {
    json_t* list = json_array();
    for (const std::string& item : items) {
        json_array_append_new(list, json_string(item.c_str()));
    }
    return list;
}

}  // namespace

SimulatedShareService& SimulatedShareService::shared() {
    static SimulatedShareService service;
    return service;
}

void SimulatedShareService::setAppKey(const std::string& appKey) {
    // Only the fingerprint reaches the journal.
    journal("setAppKey", json_pack("{s:s}", "appKey", host::ServicesJournal::fingerprint(appKey).c_str()));
}

void SimulatedShareService::setShareTargets(const std::vector<std::string>& targets) {
    journal("setShareTargets", json_pack("{s:o}", "targets", stringList(targets)));
}

void SimulatedShareService::showSharePanel(const ShareData& data) {
    journal("showPanel", json_pack("{s:s, s:s, s:s, s:s, s:s, s:s, s:i}", "text", data.text.c_str(), "title",
                                   data.title.c_str(), "timelineTitle", data.timelineTitle.c_str(), "conversationLink",
                                   data.conversationLink.c_str(), "timelineLink", data.timelineLink.c_str(), "image",
                                   data.image.c_str(), "messageType", data.messageType));
    // A missing section or key, or a value that is not a string, falls back to "success".
    const char* configured = json_string_value(json_object_get(host::ServicesConfig::section("share"), "result"));
    const std::string result = configured != nullptr ? configured : "success";
    // Captures the result by value, so it stays valid after this call returns.
    auto report = [result] { journal("panelClosed", json_pack("{s:s}", "result", result.c_str())); };
    // The result is journaled when the card is dismissed, or on a later main-queue turn when no
    // overlay exists. In neither case is any caller told.
    if (ServicesOverlay* overlay = ServicesOverlay::shared()) {
        overlay->showCard("分享", data.text, report, data.image);
    } else {
        host::postToMainQueue(report);
    }
}

void SimulatedShareService::applicationDidBecomeActive() {
    journal("applicationDidBecomeActive", nullptr);
}

bool SimulatedShareService::handleOpenURL(const std::string& url) {
    // The chat app comes back through its own scheme, named after the application identifier.
    const bool handled = !m_chatAppId.empty() && url.rfind(m_chatAppId + "://", 0) == 0;
    journal("handleOpenURL", json_pack("{s:s, s:b}", "url", url.c_str(), "handled", handled));
    return handled;
}

bool SimulatedShareService::isSignedInToMicroblog() const {
    // True only for a JSON true; a missing section or key means signed out.
    return json_is_true(json_object_get(host::ServicesConfig::section("share"), "signedIn"));
}

void SimulatedShareService::followAccounts(const std::vector<std::string>& accounts) {
    journal("follow", json_pack("{s:o}", "accounts", stringList(accounts)));
}

void SimulatedShareService::signInToMicroblog(const std::function<void(int code)>& completion) {
    json_t* configured = json_object_get(host::ServicesConfig::section("share"), "signInCode");
    // A missing or non-integer signInCode gives 200.
    const int code = json_is_integer(configured) ? static_cast<int>(json_integer_value(configured)) : 200;
    journal("signIn", json_pack("{s:i}", "code", code));
    // The completion is copied and called on a later turn, never inside this call; an empty one is
    // skipped.
    host::postToMainQueue([completion, code] {
        if (completion) {
            completion(code);
        }
    });
}

}  // namespace engine
