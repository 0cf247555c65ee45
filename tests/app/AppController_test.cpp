// The controller's requests: each handler that logs starts with its own line and the parameters
// it was passed; the share request reads an image only from a file inside the documents folder
// (the player's data folder), and a path that leaves it, by "..", an absolute path or a symbolic
// link that points out, shares without an image. The game's name, on the window and on what it
// shares, is the one its title shows, with Chinese beside it.
#include "AppController.h"

#include "HostFiles.h"
#include "HostMainQueue.h"
#include "LogCapture.h"
#include "PlayerText.h"
#include "ServicesJournal.h"
#include "SimulatedNotifications.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <jansson.h>
#include <unistd.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace engine
