// The controller's requests: each handler that logs starts with its own line and the parameters
// it was passed; the share request reads an image only from a file inside the documents folder
// (the player's data folder), and a path that leaves it, by "..", an absolute path or a symbolic
// link that points out, shares without an image. The game's name, on the window and on what it
// shares, is the one its title shows, with Chinese beside it. The transactions the store kept
// across a stop are handed to the game together at the next start, in the real game program.
#include "AppController.h"

#include "HostDefaultsStore.h"
#include "HostFiles.h"
#include "HostMainQueue.h"
#include "LogCapture.h"
#include "PlayerText.h"
#include "ServicesJournal.h"
#include "SimulatedNotifications.h"
#include "TestFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <jansson.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace engine {
namespace {

class AppControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        documents = data.path() + "documents/";
        ASSERT_TRUE(host::makeDirectories(documents + "shots"));
        host::setUserDataDirectory(documents);
        host::ServicesJournal::setPath(data.path() + "journal.jsonl");
    }
    void TearDown() override {
        host::drainMainQueue();
        host::ServicesJournal::setPath("");
        host::setUserDataDirectory("");
    }

    // Sends "startShare" with the image path; returns the image and message type the panel got,
    // and keeps the title it got in `sharedTitle`.
    std::pair<std::string, int> share(const std::string& imagePath) {
        host::ServicesJournal::clear();
        AppController controller;
        json_t* params =
            json_pack("{s:s, s:s, s:s}", "to_be_called", "onShared", "content", "来玩", "imagePath", imagePath.c_str());
        controller.startShare(params);
        json_decref(params);
        std::pair<std::string, int> got{"(no panel)", -1};
        for (json_t* entry : host::ServicesJournal::entries()) {
            if (std::string(json_string_value(json_object_get(entry, "call"))) == "showPanel") {
                json_t* args = json_object_get(entry, "args");
                got = {json_string_value(json_object_get(args, "image")),
                       static_cast<int>(json_integer_value(json_object_get(args, "messageType")))};
                sharedTitle = json_string_value(json_object_get(args, "title"));
            }
            json_decref(entry);
        }
        return got;
    }

    test::TemporaryDirectory data;
    test::TemporaryDirectory outside;
    std::string documents;
    std::string sharedTitle;
};

TEST_F(AppControllerTest, EachLoggingRequestStartsWithItsOwnLineAndThePassedParameters) {
    using Handler = void (AppController::*)(json_t*);
    const struct {
        const char* line;
        Handler handler;
        const char* params;  // JSON
    } cases[] = {
        {"ios startAd", &AppController::startAd, R"({"show":"false"})"},
        {"ios startShare", &AppController::startShare, R"({"content":"来玩","imagePath":""})"},
        {"ios startRec", &AppController::startRec, R"({"apkurl":"https://example.org/app"})"},
        {"ios startRate", &AppController::startRate, R"({"to_be_called":"onRated"})"},
        {"ios startBuy", &AppController::startBuy, R"({"to_be_called":"onBuyed","index":"9","orderId":"7"})"},
        {"ios startAlarm", &AppController::startAlarm, R"({"delaySeconds":"3000"})"},
    };
    for (const auto& c : cases) {
        AppController controller;
        json_t* params = json_loads(c.params, 0, nullptr);
        ASSERT_NE(params, nullptr) << c.params;
        test::LogCapture log;
        (controller.*c.handler)(params);
        json_decref(params);
        host::drainMainQueue();
        const std::vector<std::string>& lines = log.messages();
        ASSERT_GE(lines.size(), 2u) << c.line << ":\n" << log.joined();
        EXPECT_EQ(lines[0], c.line) << log.joined();
        EXPECT_EQ(lines[1], std::string("Passed params are : ") + c.params) << log.joined();
    }
    SimulatedNotifications::shared().reset();
}

TEST_F(AppControllerTest, TheWindowAndTheSharedTitleNameTheGameInChinese) {
    share("");
    for (const std::string& title : {AppController::LaunchOptions().title, sharedTitle}) {
        EXPECT_NE(title.find("Quorlin"), std::string::npos) << title << ": the name the title screen shows";
        EXPECT_EQ(test::latinOnlyWords(title), std::vector<std::string>()) << title;
        EXPECT_TRUE(test::hasChineseCharacter(title)) << title;
    }
}

TEST_F(AppControllerTest, ImagesComeOnlyFromInsideTheDocumentsFolder) {
    ASSERT_TRUE(test::writeTextFile(documents + "shots/win.png", "\x89PNG picture"));
    ASSERT_TRUE(test::writeTextFile(outside.path() + "secret.png", "not the player's"));
    ASSERT_EQ(::symlink((outside.path() + "secret.png").c_str(), (documents + "escape.png").c_str()), 0);
    ASSERT_EQ(::symlink(outside.path().c_str(), (documents + "elsewhere").c_str()), 0);
    ASSERT_EQ(::symlink((documents + "shots/win.png").c_str(), (documents + "inside.png").c_str()), 0);
    char* realDocuments = ::realpath(documents.c_str(), nullptr);
    ASSERT_NE(realDocuments, nullptr);
    const std::string real = realDocuments;
    std::free(realDocuments);

    const struct {
        std::string path;
        std::string image;
        int messageType;
    } cases[] = {
        {"", "bundle:icon.png", 4},                     // no path: the bundle's icon
        {"shots/win.png", real + "/shots/win.png", 2},  // a real image inside
        {"./shots/win.png", real + "/shots/win.png", 2},
        {"inside.png", real + "/shots/win.png", 2},  // a link that stays inside, resolved
        {"missing.png", "", 2},                      // a missing file: no image
        {"shots", "", 2},                            // a folder is no image
        {"escape.png", "", 2},                       // a link out of the folder
        {"elsewhere/secret.png", "", 2},             // a linked folder out of it
        {"../documents/shots/win.png", "", 2},       // ".." is refused even when it comes back
        {"shots/../../secret.png", "", 2},
        {outside.path() + "secret.png", "", 2},  // an absolute path
    };
    for (const auto& c : cases) {
        const std::pair<std::string, int> got = share(c.path);
        EXPECT_EQ(got.first, c.image) << "imagePath '" << c.path << "'";
        EXPECT_EQ(got.second, c.messageType) << "imagePath '" << c.path << "'";
    }
}

// What a start of the game program left, run on a data folder whose store file keeps charged
// 50-coin transactions of orders the player's values have no record of.
struct KeptStart {
    int status = -1;
    std::string output;
    std::map<std::string, int> writes;  // of each data file, during the run
    bool writesLost = true;
    int64_t coins = -1;
    size_t stillKept = 0;  // transactions in the store's file afterwards
    std::string journal;
};

// Starts the game program for four frames with `kept` transactions in the store's file.
KeptStart startWithKeptTransactions(const std::string& work, int kept) {
    KeptStart start;
    const std::string data = work + "data/";
    EXPECT_TRUE(host::makeDirectories(data));
    json_t* transactions = json_array();
    for (int number = 1; number <= kept; ++number) {
        const std::string orderId = "linux-device_1699990000_" + std::to_string(number);
        json_array_append_new(transactions, json_pack("{s:i, s:s, s:{s:s, s:s, s:s}}", "transaction", number, "product",
                                                      "org.kelvorin.three.brisolade.coins1", "payload", "to_be_called",
                                                      "onBuyed", "index", "0", "orderId", orderId.c_str()));
    }
    json_t* file = json_pack("{s:i, s:o}", "next", kept + 1, "transactions", transactions);
    EXPECT_EQ(json_dump_file(file, (data + "store-transactions.json").c_str(), 0), 0);
    json_decref(file);

    const std::string journal = work + "journal.jsonl";
    const std::string script = work + "start.script";
    EXPECT_TRUE(test::writeTextFile(script, "frames 4\n"));
    std::vector<std::string> args = {
        GAME_PROGRAM, "--headless", "--virtual-clock", "--seed", "1",        "--bundle", GAME_BUNDLE,
        "--data",     data,         "--journal",       journal,  "--script", script};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string output = work + "output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    test::FileReplaceCounter counter(data);
    EXPECT_TRUE(counter.watching());
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << GAME_PROGRAM;
    int status = 0;
    if (spawned == 0 && ::waitpid(child, &status, 0) == child) {
        start.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    start.writes = counter.counts();
    start.writesLost = counter.overflowed();
    start.output = test::readTextFile(output).value_or("");

    if (const auto coins = host::FileDefaultsStore(data + "UserDefaults.plist").get("coins")) {
        start.coins = coins->number;
    }
    if (json_t* left = json_load_file((data + "store-transactions.json").c_str(), 0, nullptr)) {
        start.stillKept = json_array_size(json_object_get(left, "transactions"));
        json_decref(left);
    }
    start.journal = test::readTextFile(journal).value_or("");
    return start;
}

// The transactions the store kept across a stop are handed over together at the next start: the
// game credits them all in one write of its values and the store finishes them all in one write
// of its file, so a start with many kept writes each file as often as a start with one (a write of
// both files for each, each as long as the files then were, made the start grow with the square of
// their number). Each is credited once and finished.
TEST(AppControllerHandOver, ManyKeptTransactionsCostAStartOneWriteOfEachFile) {
    constexpr int kMany = 100;
    test::TemporaryDirectory work;
    const KeptStart one = startWithKeptTransactions(work.path() + "one/", 1);
    const KeptStart many = startWithKeptTransactions(work.path() + "many/", kMany);
    for (const auto& [kept, start] : {std::pair<int, const KeptStart&>{1, one}, {kMany, many}}) {
        SCOPED_TRACE(std::to_string(kept) + " kept");
        ASSERT_EQ(start.status, 0) << start.output;
        EXPECT_FALSE(start.writesLost);
        EXPECT_EQ(start.coins, 50 + 50 * kept) << "each credited once";
        EXPECT_EQ(test::linesWith(start.journal, "\"call\":\"onChargeSuccess\""), kept);
        EXPECT_EQ(test::linesWith(start.journal, "\"service\":\"store\",\"call\":\"finish\""), kept);
        EXPECT_EQ(start.stillKept, 0u) << "each finished";
    }
    std::map<std::string, int> writes = one.writes;
    EXPECT_EQ(writes["store-transactions.json"], 1) << "the finish";
    EXPECT_GE(writes["UserDefaults.plist"], 1) << "the credit";
    EXPECT_EQ(many.writes, one.writes) << "the writes of each data file";
}

}  // namespace
}  // namespace engine
