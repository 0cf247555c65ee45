// Local notifications and the application's icon badge on this host. Scheduled notifications are
// kept in "notifications.json" in the player's data folder, so one that falls due while the program
// is closed is delivered at its next launch. A notification due while the program runs is delivered
// to the application when it is in the foreground; in the background it sets the badge, as the
// platform shows it on the icon. The badge shows in the window's title.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct LocalNotification {
    int64_t fireDate = 0;  // seconds since 1970 on the host clock
    std::string timeZone;
    std::string alertBody;
    int badgeNumber = 0;
};

class SimulatedNotifications {
public:
    static SimulatedNotifications& shared();

    // Reads the kept notifications and badge from the data folder (nothing there: none).
    void load();

    void cancelAllLocalNotifications();
    void scheduleLocalNotification(const LocalNotification& notification);
    const std::vector<LocalNotification>& scheduledLocalNotifications() const { return m_scheduled; }

    // Removes and returns the notifications due at the host clock's now, earliest first; each sets
    // the badge to its number.
    std::vector<LocalNotification> takeDue();

    int applicationIconBadgeNumber() const { return m_badge; }
    void setApplicationIconBadgeNumber(int badge);
    // Told of every badge change (the window title).
    void setBadgeListener(std::function<void(int)> listener) { m_badgeListener = std::move(listener); }

    // Forgets everything in memory (tests); the file stays.
    void reset();

    // "notifications.json" in the data folder: where the kept notifications live.
    static std::string filePath();

private:
    SimulatedNotifications() = default;
    bool save() const;

    std::vector<LocalNotification> m_scheduled;
    int m_badge = 0;
    std::function<void(int)> m_badgeListener;
};

}  // namespace engine
