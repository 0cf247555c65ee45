// The simulated local notifications and their file.
#include "SimulatedNotifications.h"

#include "HostClock.h"
#include "HostFiles.h"
#include "HostLog.h"
#include "JsonDataFile.h"
#include "ServicesJournal.h"

#include <jansson.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace engine {
namespace {

// Hands the arguments to the services journal under "notifications", then drops this function's
// reference to them. Callers therefore pass a freshly built value and keep no pointer to it.
void journal(const char* call, json_t* args) {
    host::ServicesJournal::record("notifications", call, args);
    json_decref(args);
}

// Builds a new object with the four fields under the keys that load() reads back. The fire date
// goes through "I", so a 64-bit number is packed whole.
json_t* toJson(const LocalNotification& n) {
    return json_pack("{s:I, s:s, s:s, s:i}", "fireDate", static_cast<json_int_t>(n.fireDate), "timeZone",
                     n.timeZone.c_str(), "alertBody", n.alertBody.c_str(), "badge", n.badgeNumber);
}

// A badge number as the file holds it. The badge is an int: a number past it is read as no badge
// at all, as a badge that is not a number is, rather than cut to its low 32 bits (4294967297
// would show as 1).
int badgeValue(json_t* badge, const std::string& path) {
    if (!json_is_integer(badge)) {
        return 0;
    }
    const json_int_t number = json_integer_value(badge);
    // For example, 4294967297 fails the upper bound and is logged and dropped, while -5 passes and
    // is returned as -5.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        host::hostLog("notifications: the badge number %lld in '%s' is out of range; no badge is used",
                      static_cast<long long>(number), path.c_str());
        return 0;
    }
    return static_cast<int>(number);
}

}  // namespace

// One instance for the whole program, built on the first call. The constructor is private, so this
// is the only way to reach it.
SimulatedNotifications& SimulatedNotifications::shared() {
    static SimulatedNotifications notifications;
    return notifications;
}

std::string SimulatedNotifications::filePath() {
    return host::userDataDirectory() + "notifications.json";
}

void SimulatedNotifications::load() {
    // Cleared first so that a second load replaces what is in memory instead of adding to it. A
    // missing file then leaves nothing scheduled and no badge.
    m_scheduled.clear();
    m_badge = 0;
    // From a damaged file, every whole notification and the badge.
    json_t* root = loadJsonDataFile(filePath(), "notifications", [](const std::string& text) {
        // Asks the salvage for the "badge" value and the "scheduled" list, keeping the entries
        // that carry a "fireDate".
        return salvageJsonList(text, "badge", "scheduled", "fireDate");
    });
    if (root == nullptr) {
        return;  // no file yet: nothing scheduled
    }
    m_badge = badgeValue(json_object_get(root, "badge"), filePath());
    size_t i;
    json_t* item;
    // A missing or non-array "scheduled" has size zero in jansson, so the loop does not run.
    json_array_foreach(json_object_get(root, "scheduled"), i, item) {
        LocalNotification n;
        json_t* fire = json_object_get(item, "fireDate");
        if (!json_is_integer(fire)) {
            continue;  // an entry that cannot be read is dropped, not guessed
        }
        n.fireDate = json_integer_value(fire);
        // A missing or non-string zone or body reads as null and becomes an empty string; only the
        // fire date is required.
        const char* zone = json_string_value(json_object_get(item, "timeZone"));
        const char* body = json_string_value(json_object_get(item, "alertBody"));
        n.timeZone = zone != nullptr ? zone : "";
        n.alertBody = body != nullptr ? body : "";
        n.badgeNumber = badgeValue(json_object_get(item, "badge"), filePath());
        m_scheduled.push_back(n);
    }
    // The notifications hold their own std::string copies, so the parsed tree can go.
    json_decref(root);
}

bool SimulatedNotifications::save() const {
    // Every call writes the whole list and the badge, not only what changed.
    json_t* list = json_array();
    for (const LocalNotification& n : m_scheduled) {
        json_array_append_new(list, toJson(n));
    }
    // "o" hands the list's reference to root, so the single decref of root below frees both.
    json_t* root = json_pack("{s:i, s:o}", "badge", m_badge, "scheduled", list);
    const bool saved = saveJsonDataFile(filePath(), "notifications", root);
    json_decref(root);
    return saved;
}

void SimulatedNotifications::cancelAllLocalNotifications() {
    // The count is journaled before the list is cleared, so these two steps cannot be swapped.
    journal("cancelAll", json_pack("{s:i}", "cancelled", static_cast<int>(m_scheduled.size())));
    m_scheduled.clear();
    save();
}

void SimulatedNotifications::scheduleLocalNotification(const LocalNotification& notification) {
    journal("schedule", toJson(notification));
    m_scheduled.push_back(notification);
    save();
}

std::vector<LocalNotification> SimulatedNotifications::takeDue() {
    // Whole seconds, truncated. At 2,500,000 microseconds, now is 2, so a notification with
    // fireDate 2 is due and one with 3 is not.
    const int64_t now = host::clock().nowMicroseconds() / 1000000;
    std::vector<LocalNotification> due;
    // Moves the due ones to the front, keeping their scheduling order, and returns where the
    // not-due ones start.
    auto notDue = std::stable_partition(m_scheduled.begin(), m_scheduled.end(),
                                        [now](const LocalNotification& n) { return n.fireDate <= now; });
    due.assign(m_scheduled.begin(), notDue);
    // With nothing due there is no erase, no file write and no listener call.
    if (due.empty()) {
        return due;
    }
    m_scheduled.erase(m_scheduled.begin(), notDue);
    // Stable, so notifications with the same fire date keep the order in which they were
    // scheduled.
    std::stable_sort(due.begin(), due.end(),
                     [](const LocalNotification& a, const LocalNotification& b) { return a.fireDate < b.fireDate; });
    for (const LocalNotification& n : due) {
        journal("fire", toJson(n));
        // Each one overwrites the badge, so it ends as the number of the latest-firing one. With
        // due dates 5 (badge 1) and 7 (badge 3), it ends as 3.
        m_badge = n.badgeNumber;
    }
    // One write and one listener call for the whole batch.
    save();
    if (m_badgeListener) {
        m_badgeListener(m_badge);
    }
    return due;
}

void SimulatedNotifications::setApplicationIconBadgeNumber(int badge) {
    journal("badge", json_pack("{s:i}", "number", badge));
    // An unchanged badge is still journaled and still told to the listener, but the file is not
    // rewritten.
    if (badge == m_badge) {
        if (m_badgeListener) {
            m_badgeListener(m_badge);
        }
        return;
    }
    m_badge = badge;
    save();
    if (m_badgeListener) {
        m_badgeListener(m_badge);
    }
}

void SimulatedNotifications::reset() {
    m_scheduled.clear();
    m_badge = 0;
    // The listener goes too, so after a reset nothing is told until a new one is set.
    m_badgeListener = nullptr;
}

}  // namespace engine
