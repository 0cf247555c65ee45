// The kept notifications: scheduled ones outlive the program, a damaged file gives up only what is
// damaged and is kept aside, and what killed writes left behind goes at the next start.
#include "SimulatedNotifications.h"

#include "HostFiles.h"
#include "ServicesJournal.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

namespace {

class SimulatedNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::setUserDataDirectory(dir.path() + "data");
        host::ServicesJournal::setPath(dir.path() + "journal.jsonl");
        notifications().reset();
    }
    void TearDown() override {
        notifications().reset();
        host::ServicesJournal::setPath("");
        host::setUserDataDirectory("");
    }
    static SimulatedNotifications& notifications() { return SimulatedNotifications::shared(); }
    std::string file() const { return dir.path() + "data/notifications.json"; }
    // What the next start finds.
    std::vector<std::string> restart() {
        notifications().reset();
        notifications().load();
        std::vector<std::string> bodies;
        for (const LocalNotification& n : notifications().scheduledLocalNotifications()) {
            bodies.push_back(std::to_string(n.fireDate) + " " + n.alertBody);
        }
        return bodies;
    }
    void schedule(int64_t fireDate, const std::string& body) {
        LocalNotification n;
        n.fireDate = fireDate;
        n.alertBody = body;
        n.badgeNumber = 1;
        notifications().scheduleLocalNotification(n);
    }

    test::TemporaryDirectory dir;
};

TEST_F(SimulatedNotificationsTest, ADamagedFileGivesUpOnlyWhatIsDamaged) {
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
        std::vector<std::string> recovered;
    };
    const std::vector<Damage> damages = {
        {"three bytes cut", [](std::string& t) { t.resize(t.size() - 3); }, {"3000 a", "4000 b", "5000 c"}},
        {"cut in the second", [](std::string& t) { t.resize(t.find("\"b\"")); }, {"3000 a"}},
        {"a bad byte in the second", [](std::string& t) { t[t.find("4000") - 1] = '}'; }, {"3000 a", "5000 c"}},
    };
    int round = 0;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        host::setUserDataDirectory(dir.path() + "data-" + std::to_string(++round));
        notifications().reset();
        schedule(3000, "a");
        schedule(4000, "b");
        schedule(5000, "c");
        notifications().setApplicationIconBadgeNumber(3);
        const std::string path = dir.path() + "data-" + std::to_string(round) + "/notifications.json";
        std::string text = test::readTextFile(path).value_or("");
        damage.apply(text);
        ASSERT_TRUE(test::writeTextFile(path, text));

        EXPECT_EQ(restart(), damage.recovered);
        EXPECT_EQ(notifications().applicationIconBadgeNumber(), 3) << "the badge comes first and survives";
        EXPECT_EQ(test::readTextFile(path + ".damaged-1"), text);
        EXPECT_EQ(restart(), damage.recovered) << "what was recovered is written back whole";
        EXPECT_FALSE(test::fileExists(path + ".damaged-2"));
    }
}

// A badge number past 32 bits is no badge, as a badge that is not a number is, for the icon and for
// each notification; it is never cut to its low bits (4294967297 would show as 1). One too big for
// the JSON reader costs no notification, nor is it read as the digits it starts with.
TEST_F(SimulatedNotificationsTest, ABadgeNumberPastAnIntIsNoBadge) {
    struct Case {
        const char* number;
        int badge;
    };
    const std::vector<Case> cases = {
        {"4294967297", 0},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
        {"1e400", 0},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"\"7\"", 0},
        {"7", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_TRUE(test::writeTextFile(file(), std::string("{\"badge\": ") + c.number +
                                                    ", \"scheduled\": [{\"fireDate\": 3000, \"alertBody\": \"a\", "
                                                    "\"badge\": " +
                                                    c.number + "}]}"));
        EXPECT_EQ(restart(), (std::vector<std::string>{"3000 a"}));
        EXPECT_EQ(notifications().applicationIconBadgeNumber(), c.badge);
        EXPECT_EQ(notifications().scheduledLocalNotifications().at(0).badgeNumber, c.badge);
    }
}

// A megabyte of nested openings loads about as fast as a healthy file of the same size.
TEST_F(SimulatedNotificationsTest, AMegabyteOfDamageLoadsAboutAsFastAsAHealthyFile) {
    constexpr size_t kMegabyte = 1 << 20;
    auto secondsToLoad = [&]() {
        const auto start = std::chrono::steady_clock::now();
        notifications().reset();
        notifications().load();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::string healthy = "{\"badge\": 2, \"scheduled\": [";
    for (int i = 0; healthy.size() < kMegabyte; ++i) {
        healthy += "{\"fireDate\": " + std::to_string(3000 + i) +
                   ", \"timeZone\": \"UTC\", \"alertBody\": \"a\", "
                   "\"badge\": 1}, ";
    }
    healthy += "{\"fireDate\": 1, \"alertBody\": \"last\"}]}";
    ASSERT_TRUE(test::writeTextFile(file(), healthy));
    const double healthySeconds = secondsToLoad();
    ASSERT_GT(notifications().scheduledLocalNotifications().size(), 1000u);

    std::string damaged = "{\"badge\": 2, \"scheduled\": [{\"fireDate\": 3000, \"alertBody\": \"a\"}, ";
    while (damaged.size() < kMegabyte) damaged += "{\"fireDate\":";
    damaged += "{\"fireDate\": 4000, \"alertBody\": \"b\"}";
    ASSERT_TRUE(test::writeTextFile(file(), damaged));
    const double damagedSeconds = secondsToLoad();
    EXPECT_EQ(restart(), (std::vector<std::string>{"3000 a", "4000 b"}));
    EXPECT_EQ(notifications().applicationIconBadgeNumber(), 2);
    // Generous for a loaded machine and a sanitizer build; trying the parser from every '{' took
    // most of a minute.
    EXPECT_LT(damagedSeconds, 2 * healthySeconds + 2.0) << "healthy: " << healthySeconds << " s";
}

TEST_F(SimulatedNotificationsTest, AStartRemovesTheTemporaryFilesOfKilledWritesAndRefusesAFifo) {
    schedule(3000, "a");
    const std::string stale = dir.path() + "data/.notifications.json.match-three-temporary-k1Ll3d";
    ASSERT_TRUE(test::writeTextFile(stale, "{\"badge\": 0, \"sche"));
    // Names without the program's mark are the player's (the second is an older version's form).
    const std::string players[] = {file() + ".backup", file() + ".k1Ll3d"};
    for (const std::string& name : players) ASSERT_TRUE(test::writeTextFile(name, "the player's"));
    EXPECT_EQ(restart(), (std::vector<std::string>{"3000 a"}));
    EXPECT_FALSE(test::fileExists(stale));
    for (const std::string& name : players) EXPECT_EQ(test::readTextFile(name), "the player's") << name;

    ASSERT_EQ(std::remove(file().c_str()), 0);
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    EXPECT_TRUE(restart().empty());  // would block for ever opening the FIFO for reading
    schedule(6000, "d");
    EXPECT_EQ(restart(), (std::vector<std::string>{"6000 d"}));
}

}  // namespace
