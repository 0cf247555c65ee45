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

#include <algorithm>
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

// What a start of the game program left in its data folder, its journal, its log and its output.
struct GameStart {
    int status = -1;
    std::string output;
    std::string log;
    std::map<std::string, int> writes;  // of each data file during the run, as the program counted them
    bool writesReported = false;
    int64_t coins = -1;
    size_t stillKept = 0;  // transactions in the store's file afterwards
    std::string journal;
};

// A charged transaction kept in the store's file: its number, its "product" field as JSON text
// (empty: none), and the payload the game gave it.
struct KeptCharge {
    int number;
    std::string productField;
    std::string payload;
};

// Plants the store's file of kept transactions in the data folder.
void plantKeptCharges(const std::string& data, const std::vector<KeptCharge>& charges) {
    ASSERT_TRUE(host::makeDirectories(data));
    std::string text =
        "{\"next\": " + std::to_string(charges.empty() ? 1 : charges.back().number + 1) + ", \"transactions\": [";
    for (const KeptCharge& charge : charges) {
        text += std::string(&charge == &charges.front() ? "" : ", ") +
                "{\"transaction\": " + std::to_string(charge.number) + ", " + charge.productField +
                (charge.productField.empty() ? "" : ", ") + "\"payload\": " + charge.payload + "}";
    }
    ASSERT_TRUE(test::writeTextFile(data + "store-transactions.json", text + "]}"));
}

// `count` charged 50-coin packs of orders the player's values have no record of.
std::vector<KeptCharge> keptFiftyCoinPacks(int count) {
    std::vector<KeptCharge> charges;
    for (int number = 1; number <= count; ++number) {
        charges.push_back({number, R"("product": "org.kelvorin.three.brisolade.coins1")",
                           R"({"to_be_called": "onBuyed", "index": "0", "orderId": "linux-device_1699990000_)" +
                               std::to_string(number) + "\"}"});
    }
    return charges;
}

// Plants the player's values file with these coins.
void plantCoins(const std::string& data, int coins) {
    ASSERT_TRUE(test::writeTextFile(data + "UserDefaults.plist",
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                    "<key>coins</key><integer>" +
                                        std::to_string(coins) + "</integer>\n</dict>\n</plist>\n"));
}

// The data files' writes as the program logs them on its last line of the kind
// ("script: data files written: UserDefaults.plist 2, store-transactions.json 1").
bool readWrites(const std::string& output, std::map<std::string, int>& writes) {
    const std::string prefix = "script: data files written: ";
    const size_t at = output.rfind(prefix);
    if (at == std::string::npos) return false;
    std::string list = output.substr(at + prefix.size());
    list = list.substr(0, list.find('\n'));
    if (list == "none") return true;
    for (size_t begin = 0; begin < list.size();) {
        const size_t comma = std::min(list.find(", ", begin), list.size());
        const std::string item = list.substr(begin, comma - begin);
        const size_t space = item.rfind(' ');
        if (space == std::string::npos) return false;
        writes[item.substr(0, space)] = std::stoi(item.substr(space + 1));
        begin = comma + 2;
    }
    return true;
}

// Starts the game program for four frames on `work`/data/, with its journal in `work`/`name`.jsonl
// and its log in `work`/`name`.log.
GameStart startGame(const std::string& work, const std::string& name) {
    GameStart start;
    const std::string data = work + "data/";
    const std::string journal = work + name + ".jsonl";
    const std::string log = work + name + ".log";
    const std::string script = work + "start.script";
    EXPECT_TRUE(test::writeTextFile(script, "frames 4\n"));
    std::vector<std::string> args = {
        GAME_PROGRAM, "--headless", "--virtual-clock", "--seed",   "1",    "--bundle", GAME_BUNDLE, "--data",
        data,         "--journal",  journal,           "--script", script, "--log",    log};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string output = work + name + ".txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << GAME_PROGRAM;
    int status = 0;
    if (spawned == 0 && ::waitpid(child, &status, 0) == child) {
        start.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    start.output = test::readTextFile(output).value_or("");
    start.log = test::readTextFile(log).value_or("");
    start.writesReported = readWrites(start.log, start.writes);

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

int finishLines(const GameStart& start) {
    return test::linesWith(start.journal, "\"service\":\"store\",\"call\":\"finish\"");
}

// The transactions the store kept across a stop are handed over together at the next start: the
// game credits them all in one write of its values and the store finishes them all in one write
// of its file, so a start with many kept writes each file as often as a start with one (a write of
// both files for each, each as long as the files then were, made the start grow with the square of
// their number). Each is credited once and finished. The program counts its own writes: every one
// counts, however close together they come.
TEST(AppControllerHandOver, ManyKeptTransactionsCostAStartOneWriteOfEachFile) {
    constexpr int kMany = 100;
    test::TemporaryDirectory work;
    plantKeptCharges(work.path() + "one/data/", keptFiftyCoinPacks(1));
    plantKeptCharges(work.path() + "many/data/", keptFiftyCoinPacks(kMany));
    const GameStart one = startGame(work.path() + "one/", "start");
    const GameStart many = startGame(work.path() + "many/", "start");
    for (const auto& [kept, start] : {std::pair<int, const GameStart&>{1, one}, {kMany, many}}) {
        SCOPED_TRACE(std::to_string(kept) + " kept");
        ASSERT_EQ(start.status, 0) << start.output;
        EXPECT_TRUE(start.writesReported) << start.log;
        EXPECT_EQ(start.coins, 50 + 50 * kept) << "each credited once";
        EXPECT_EQ(test::linesWith(start.journal, "\"call\":\"onChargeSuccess\""), kept);
        EXPECT_EQ(finishLines(start), kept);
        EXPECT_EQ(start.stillKept, 0u) << "each finished";
    }
    std::map<std::string, int> writes = one.writes;
    EXPECT_EQ(writes["store-transactions.json"], 1) << "the finish";
    EXPECT_GE(writes["UserDefaults.plist"], 1) << "the credit";
    EXPECT_EQ(many.writes, one.writes) << "the writes of each data file";
}

// The store is told a kept charge was delivered only once the values on disk show it credited. A
// start whose values cannot be written (full folders where their file and every copy of a damaged
// one would go) credits it in memory, finishes nothing and says so; the next start, whose values
// can be written, credits it once and finishes it, and the one after has nothing left to credit.
TEST(AppControllerHandOver, ValuesThatCannotBeSavedFinishNothingAndTheChargeIsCreditedAtTheNextStart) {
    test::TemporaryDirectory work;
    const std::string data = work.path() + "data/";
    plantKeptCharges(data, {{7, R"("product": "org.kelvorin.three.brisolade.coins4")",
                             R"({"to_be_called": "onBuyed", "index": "3", "orderId": "linux-device_1699990000_42"})"}});
    std::vector<std::string> blocking = {data + "UserDefaults.plist"};
    for (int copy = 1; copy <= host::kMaxDamagedCopies; ++copy) {
        blocking.push_back(data + "UserDefaults.plist.damaged-" + std::to_string(copy));
    }
    for (const std::string& folder : blocking) {
        ASSERT_TRUE(test::writeTextFile(folder + "/in-the-way", "a folder that cannot be replaced"));
    }

    const GameStart unsaved = startGame(work.path(), "unsaved");
    EXPECT_EQ(test::linesWith(unsaved.journal, "\"call\":\"restore\""), 1) << unsaved.output;
    EXPECT_EQ(test::linesWith(unsaved.journal, "\"call\":\"onChargeSuccess\""), 1) << "credited in memory";
    EXPECT_EQ(finishLines(unsaved), 0);
    EXPECT_EQ(unsaved.stillKept, 1u);
    EXPECT_EQ(test::linesWith(unsaved.log, "transaction 7: the game's values cannot be saved; the store keeps it"), 1)
        << unsaved.log;

    for (const std::string& folder : blocking) {
        ASSERT_EQ(::unlink((folder + "/in-the-way").c_str()), 0);
        ASSERT_EQ(::rmdir(folder.c_str()), 0);
    }
    const GameStart saved = startGame(work.path(), "saved");
    ASSERT_EQ(saved.status, 0) << saved.output;
    EXPECT_EQ(saved.coins, 50 + 600);
    EXPECT_EQ(test::linesWith(saved.journal, "\"call\":\"finish\",\"args\":{\"transaction\":7}"), 1);
    EXPECT_EQ(saved.stillKept, 0u);

    const GameStart after = startGame(work.path(), "after");
    ASSERT_EQ(after.status, 0) << after.output;
    EXPECT_EQ(test::linesWith(after.journal, "\"call\":\"restore\""), 0);
    EXPECT_EQ(after.coins, 50 + 600) << "credited once";
}

// A credit the coins refuse (they are near their most) leaves an order the values have no record
// of unsettled: it is neither pending nor settled there, and the store keeps its transaction. The
// next start, once the coins fit, credits it and finishes it.
TEST(AppControllerHandOver, ARefusedCreditOfAnOrderTheValuesDoNotKnowIsNotFinished) {
    test::TemporaryDirectory work;
    const std::string data = work.path() + "data/";
    plantKeptCharges(data, {{7, R"("product": "org.kelvorin.three.brisolade.coins4")",
                             R"({"to_be_called": "onBuyed", "index": "3", "orderId": "linux-device_1699990000_42"})"}});
    constexpr int kNearlyFull = 999'999'999 - 100;
    plantCoins(data, kNearlyFull);

    const GameStart full = startGame(work.path(), "full");
    ASSERT_EQ(full.status, 0) << full.output;
    EXPECT_EQ(full.coins, kNearlyFull);
    EXPECT_EQ(finishLines(full), 0);
    EXPECT_EQ(full.stillKept, 1u);
    EXPECT_EQ(test::linesWith(full.log, "transaction 7: order linux-device_1699990000_42 is not settled"), 1)
        << full.log;

    plantCoins(data, 120);
    const GameStart fits = startGame(work.path(), "fits");
    ASSERT_EQ(fits.status, 0) << fits.output;
    EXPECT_EQ(fits.coins, 120 + 600);
    EXPECT_EQ(test::linesWith(fits.journal, "\"call\":\"finish\",\"args\":{\"transaction\":7}"), 1);
    EXPECT_EQ(fits.stillKept, 0u);
}

// A kept charge whose product cannot be read (missing, null, a number, an object, under a damaged
// key) is credited by its payload's pack, as one whose product the game does not sell; one whose
// payload names no pack either stays kept, and each start says so once.
TEST(AppControllerHandOver, AKeptChargeWhoseProductCannotBeReadIsCreditedByItsPayloadsPack) {
    test::TemporaryDirectory work;
    const std::string data = work.path() + "data/";
    const std::vector<std::string> unreadable = {
        "",
        R"("product": null)",
        R"("product": 600)",
        R"("product": {"id": "org.kelvorin.three.brisolade.coins4"})",
        R"("prodwct": "org.kelvorin.three.brisolade.coins4")",
        R"("product": "org.other.game.coins")",  // readable, but not the game's
    };
    std::vector<KeptCharge> charges;
    for (const std::string& field : unreadable) {
        const int number = static_cast<int>(charges.size()) + 1;
        charges.push_back({number, field,
                           R"({"to_be_called": "onBuyed", "index": "3", "orderId": "linux-device_1699990000_)" +
                               std::to_string(number) + "\"}"});
    }
    charges.push_back({9, R"("product": null)", R"({"to_be_called": "onBuyed", "orderId": "no-pack"})"});
    plantKeptCharges(data, charges);

    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        const GameStart start = startGame(work.path(), name);
        ASSERT_EQ(start.status, 0) << start.output;
        EXPECT_EQ(start.coins, 50 + 600 * static_cast<int>(unreadable.size()));
        EXPECT_EQ(finishLines(start), std::string(name) == "first" ? static_cast<int>(unreadable.size()) : 0);
        EXPECT_EQ(start.stillKept, 1u) << "the charge whose pack nothing names";
        EXPECT_EQ(test::linesWith(start.log, "Restored purchase 9: "), 1) << start.log;
    }
}

}  // namespace
}  // namespace engine
