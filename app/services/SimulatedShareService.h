// The social-sharing client of this host: its application key, share targets and default share
// data, the share panel (a card over the game; closing it ends the sharing, and the configuration
// says what the panel reports: section "share": {"result": "success"|"cancel"|"fail"}), the URL
// handler through which the chat app returns, and the microblog account's follow.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

struct ShareData {
    std::string text;              // the share text
    std::string title;             // the extended configuration's title
    std::string timelineTitle;     // the chat-app timeline's title
    std::string conversationLink;  // the chat-app conversation's link
    std::string timelineLink;
    std::string image;    // a file path, "bundle:icon.png", or empty for no image
    int messageType = 0;  // the chat app's message type code
};

class SimulatedShareService {
public:
    static SimulatedShareService& shared();

    // Journaled as the key's fingerprint, never the key.
    void setAppKey(const std::string& appKey);
    void setShareTargets(const std::vector<std::string>& targets);
    void setChatAppId(const std::string& appId) { m_chatAppId = appId; }
    // Opens the share panel with the data; the panel handles the sharing and tells nobody.
    void showSharePanel(const ShareData& data);
    // The application became active.
    void applicationDidBecomeActive();
    // A URL the application was opened with; true when it is the chat app's return to the game.
    bool handleOpenURL(const std::string& url);
    // Whether the player is signed in to the microblog (section "share": {"signedIn": bool}).
    bool isSignedInToMicroblog() const;
    void followAccounts(const std::vector<std::string>& accounts);
    // The microblog's sign-in; the completion gets the response code (200 when signed in).
    void signInToMicroblog(const std::function<void(int code)>& completion);

private:
    SimulatedShareService() = default;
    std::string m_chatAppId;
};

}  // namespace engine
