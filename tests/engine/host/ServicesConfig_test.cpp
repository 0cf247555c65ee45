// The check of a services configuration before a run: a file that is not JSON, a service or setting
// that no simulated service reads, or a value a service cannot take is refused with one line naming
// the file and the place; every configuration the project's tests use passes.
#include "ServicesConfig.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Each case overwrites the same file before the check, so the check only ever sees that case's
// text. The expected problem is compared in full, or by its start when it ends in a space.
TEST(ServicesConfig, CheckRefusesWhatNoServiceTakes) {
    test::TemporaryDirectory dir;
    const std::string file = dir.path() + "c.json";
    // Every expected problem starts with this phrase, so each message must name the file it refers
    // to by its full path.
    const std::string named = "services configuration '" + file + "'";
    const struct {
        const char* text;
        std::string problem;  // empty: the file passes
    } cases[] = {
        {"{}", ""},
        {R"({"_note": "a comment", "store": {"_note": 1, "outcome": "never", "delay": 0, "redeliver": true}})", ""},
        {R"({"store": {"outcome": "approve", "delay": 1,)", named + " line 1: "},
        {"[1, 2]", named + " is not a JSON object of services"},
        {R"({"stroe": {}})", named + ": 'stroe' is not a service (analytics, store, share, offerWall, urls)"},
        {R"({"store": 3})", named + ": store is 3; it is an object (outcome, delay, redeliver, products)"},
        {R"({"store": {"outcome": "maybe"}})",
         named + R"(: store.outcome is "maybe"; it is "approve", "cancel", "fail" or "never")"},
        {R"({"store": {"delay": -3}})", named + ": store.delay is -3; it is seconds from 0 to 86400"},
        {R"({"store": {"delay": "2"}})", named + R"(: store.delay is "2"; it is seconds from 0 to 86400)"},
        {R"({"store": {"delay": 86401}})", named + ": store.delay is 86401; it is seconds from 0 to 86400"},
        {R"({"store": {"colour": "red"}})",
         named + ": store.colour is not a setting here (outcome, delay, redeliver, products)"},
        {R"({"store": {"products": {"p1": {"outcome": "approve", "delay": -3}}}})",
         named + ": store.products.p1.delay is -3; it is seconds from 0 to 86400"},
        {R"({"store": {"products": {"p1": "approve"}}})",
         named + R"(: store.products.p1 is "approve"; it is an object (outcome, delay, redeliver))"},
        {R"({"store": {"redeliver": "yes"}})", named + R"(: store.redeliver is "yes"; it is true or false)"},
        {R"({"offerWall": {"total": -1}})",
         named + ": offerWall.total is -1; it is a whole number from 0 to 2147483647"},
        {R"({"offerWall": {"total": 2147483648}})",
         named + ": offerWall.total is 2147483648; it is a whole number from 0 to 2147483647"},
        {R"({"share": {"signInCode": 2.5}})", named + ": share.signInCode is 2.5; it is a whole number"},
        {R"({"analytics": {"onlineConfig": {"showRate": [5]}}})",
         named + ": analytics.onlineConfig.showRate is [5]; it is a text, a number or true/false"},
        {R"({"urls": {"open": 1}})", named + ": urls.open is 1; it is true or false"},
    };
    // The cases run in table order on one path. A case that fails does not stop the later ones,
    // because the calls below are EXPECT rather than ASSERT, except for the write.
    for (const auto& c : cases) {
        ASSERT_TRUE(test::writeTextFile(file, c.text));
        std::string problem;
        // Check returns true exactly when the case expects no problem. An empty expectation means
        // the file passes, and any text means it is refused.
        EXPECT_EQ(host::ServicesConfig::check(file, problem), c.problem.empty()) << c.text;
        if (c.problem.empty() || c.problem.back() != ' ') {
            EXPECT_EQ(problem, c.problem) << c.text;
        } else {
            // Calling rfind with a start position of 0 can only match at index 0, so this is a
            // starts-with test.
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;  // the parser's own words follow
        }
        // The check applies to every case, including the parser's text and the cases that pass
        // with an empty problem.
        EXPECT_EQ(problem.find('\n'), std::string::npos) << "one line";
    }
    std::string problem;
    // The path was never written, so this asks about a file that does not exist. Only the result
    // is checked, not the problem text.
    EXPECT_TRUE(host::ServicesConfig::check(dir.path() + "missing.json", problem)) << "no file: the defaults";
}

// Every configuration the project's end-to-end runs and benchmarks use is one the check takes.
TEST(ServicesConfig, CheckTakesTheProjectsConfigurations) {
    // The benchmark file is the only one named outright. The rest are found by listing the three
    // end-to-end folders.
    std::vector<std::string> files = {std::string(PROJECT_SOURCE_DIR) + "/bench/durability/store.config.json"};
    for (const char* area : {"shell", "dialogs", "acceptance"}) {
        const std::string folder = std::string(PROJECT_SOURCE_DIR) + "/tests/e2e/" + area + "/";
        DIR* listing = opendir(folder.c_str());
        // A missing folder fails the test instead of quietly giving fewer files.
        ASSERT_NE(listing, nullptr) << folder;
        // Readdir returns null at the end of the listing. The "." and ".." entries fall out at the
        // suffix test below.
        while (dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            const bool refusedOnPurpose = name == "malformed.config.json" || name == "unknown_outcome.config.json" ||
                                          name == "negative_delay.config.json";
            // The suffix ".config.json" is 12 characters. For "store.config.json" (17 characters),
            // the comparison starts at index 5. A bare ".config.json" is left out by the size
            // test.
            if (name.size() > 12 && name.compare(name.size() - 12, 12, ".config.json") == 0 && !refusedOnPurpose) {
                files.push_back(folder + name);
            }
        }
        closedir(listing);
    }
    // A floor on the count, so that a listing which found almost nothing cannot pass on a
    // near-empty list.
    EXPECT_GE(files.size(), 10u);
    for (const std::string& file : files) {
        std::string problem;
        EXPECT_TRUE(host::ServicesConfig::check(file, problem)) << problem;
    }
}

}  // namespace
