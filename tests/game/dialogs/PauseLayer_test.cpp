// The settings dialog over the main scene, the level map and the board: the switches (the click
// sound follows the switch as it was before the press), the music of each screen, the home button
// and the feedback request.
#include "dialogs/PauseLayer.h"

#include "BridgeRecorder.h"
#include "CCControlButton.h"
#include "CDAudioManager.h"
#include "CDLongAudioSource.h"
#include "DialogWorld.h"
#include "GameData.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using namespace engine::extension;
using dialogs_detail::ScreenKind;

namespace {

// The music file now playing on the music channel, "" when none plays.
std::string playingMusic() {
    // Reads the shared audio manager's music source; a null source and a stopped source both count
    // as silence.
    audio::CDLongAudioSource* music = audio::CDAudioManager::sharedManager()->backgroundMusic();
    return music != nullptr && music->isPlaying() ? music->audioSourceFilePath() : "";
}

// The size check runs first so that text.size() - end.size() cannot wrap below zero when text is
// shorter than end.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class PauseLayerTest : public test::DialogWorld {
protected:
    // Replaces screen with a newly shown screen of the given kind and adds the dialog only if it
    // loaded. One frame then lets the dialog finish entering before any tap; a failed load returns
    // null so callers can ASSERT on it.
    PauseLayer* open(ScreenKind over, int z = 0) {
        screen = showScreen(over);
        PauseLayer* dialog = PauseLayer::createFromCcbi();
        if (dialog != nullptr) screen->addChildWithZOrder(dialog, z);
        runFrames(1);
        return dialog;
    }

    static CCControlButton* button(CCNode* dialog, int tag) {
        // Searches the dialog's node tree for a control button with the given tag; callers
        // dereference the result without a null check.
        return test::findNode<CCControlButton>(dialog, [&](CCControlButton* b) { return b->getTag() == tag; });
    }

    // Set by each open call; the tests count its children to see whether the dialog has closed.
    CCNode* screen = nullptr;
    // Records the requests sent to the platform bridge; the feedback test reads them back.
    test::BridgeRecorder platform;
};

TEST_F(PauseLayerTest, TheSoundSwitchClicksOnlyWhenItWasOn) {
    GameData* data = GameData::sharedGameData();
    data->setSoundOn(true);
    PauseLayer* dialog = open(ScreenKind::LevelMap, 50);
    ASSERT_NE(dialog, nullptr);
    // The sound button's Normal image follows the stored switch: btn_voice when on, btn_novoice
    // when off.
    EXPECT_TRUE(test::buttonShows(button(dialog, PAUSE_BTN_SOUND), CCControlState::Normal, "images/btn_voice.png"));

    test::LogCapture log;
    tapNode(button(dialog, PAUSE_BTN_SOUND));  // on -> off: this press still clicks
    EXPECT_FALSE(data->isSoundOn());
    EXPECT_TRUE(log.contains("playEffect sounds/button_click.wav"));
    EXPECT_TRUE(test::buttonShows(button(dialog, PAUSE_BTN_SOUND), CCControlState::Normal, "images/btn_novoice.png"));

    // Clearing the capture means a click logged by an earlier press cannot satisfy the no-effect
    // check below.
    log.clear();
    tapNode(button(dialog, PAUSE_BTN_MUSIC));  // sound off: silent
    tapNode(button(dialog, PAUSE_BTN_SOUND));  // off -> on: this press is silent too
    EXPECT_FALSE(log.contains("playEffect")) << log.joined();
    EXPECT_TRUE(data->isSoundOn());
    EXPECT_TRUE(test::buttonShows(button(dialog, PAUSE_BTN_SOUND), CCControlState::Normal, "images/btn_voice.png"));

    log.clear();
    // With sound back on, the close press clicks and removes the dialog, leaving the screen with
    // no children.
    tapNode(button(dialog, PAUSE_BTN_CLOSE));
    EXPECT_TRUE(log.contains("playEffect sounds/button_click.wav"));
    EXPECT_EQ(screen->getChildren()->count(), 0u);
}

TEST_F(PauseLayerTest, MusicOffThenOnPlaysTheMusicOfTheScreenBelow) {
    struct Case {
        ScreenKind over;
        const char* music;
    };
    // Each case pairs the screen below with the music expected after music is switched back on:
    // the board plays bg2, and the map and the main scene both play bg1.
    for (const Case& c : {Case{ScreenKind::Board, "sounds/bg2.mp3"}, Case{ScreenKind::LevelMap, "sounds/bg1.mp3"},
                          Case{ScreenKind::MainScene, "sounds/bg1.mp3"}}) {
        SCOPED_TRACE(c.music);
        GameData* data = GameData::sharedGameData();
        data->setMusicOn(true);
        PauseLayer* dialog = open(c.over, 200);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(test::buttonShows(button(dialog, PAUSE_BTN_MUSIC), CCControlState::Normal, "images/btn_music.png"));
        tapNode(button(dialog, PAUSE_BTN_MUSIC));
        EXPECT_FALSE(data->isMusicOn());
        // Switching music off stops the music channel, so playingMusic returns the empty string.
        EXPECT_EQ(playingMusic(), "");
        EXPECT_TRUE(
            test::buttonShows(button(dialog, PAUSE_BTN_MUSIC), CCControlState::Normal, "images/btn_nomusic.png"));
        tapNode(button(dialog, PAUSE_BTN_MUSIC));
        EXPECT_TRUE(data->isMusicOn());
        // endsWith accepts any prefix that the source's stored path has before the relative file
        // name.
        EXPECT_TRUE(endsWith(playingMusic(), c.music)) << playingMusic();
        EXPECT_TRUE(test::buttonShows(button(dialog, PAUSE_BTN_MUSIC), CCControlState::Normal, "images/btn_music.png"));
    }
}

TEST_F(PauseLayerTest, HomeLeavesTheBoardOrTheMapAndIsHiddenOverTheMainScene) {
    PauseLayer* dialog = open(ScreenKind::Board, 200);
    ASSERT_NE(dialog, nullptr);
    test::LogCapture log;
    // Over the board, home asks the game scene to quit, which shows in the log, and the dialog
    // leaves the screen.
    tapNode(button(dialog, PAUSE_BTN_HOME));
    EXPECT_TRUE(log.contains("GameScene::requestQuit")) << log.joined();
    EXPECT_EQ(screen->getChildren()->count(), 0u);

    dialog = open(ScreenKind::LevelMap, 50);
    ASSERT_NE(dialog, nullptr);
    tapNode(button(dialog, PAUSE_BTN_HOME));
    // Two frames let the scene change take effect before runningScreen is read.
    runFrames(2);
    EXPECT_EQ(runningScreen(), ScreenKind::MainScene);

    dialog = open(ScreenKind::MainScene);
    ASSERT_NE(dialog, nullptr);
    CCControlButton* home = button(dialog, PAUSE_BTN_HOME);
    // Over the main scene the home button is hidden; tapping it must log no handler, change no
    // scene and leave the dialog as the screen's one child.
    EXPECT_FALSE(home->isVisible());
    log.clear();
    tapNode(home);
    runFrames(2);
    EXPECT_FALSE(log.contains("onButtonClicked")) << log.joined();
    EXPECT_EQ(runningScreen(), ScreenKind::MainScene);
    EXPECT_EQ(screen->getChildren()->count(), 1u);
}

// Over the main scene the home button is hidden: the feedback button left on its row sits on the
// dialog's centre line, under the middle of the music and sound pair; elsewhere the row is as laid out.
TEST_F(PauseLayerTest, WithoutTheHomeButtonTheFeedbackButtonIsCentred) {
    // The main scene hides home and the level map shows it; 160 is the screen centre x that the
    // music and sound pair must straddle.
    for (ScreenKind over : {ScreenKind::MainScene, ScreenKind::LevelMap}) {
        PauseLayer* dialog = open(over, 50);
        ASSERT_NE(dialog, nullptr);
        const bool homeShown = over != ScreenKind::MainScene;
        auto middle = [&](int tag) {
            CCControlButton* b = button(dialog, tag);
            // Each button's position is converted through its own parent into world space, so
            // buttons under different parent nodes are compared on one axis.
            return b->getParent()->convertToWorldSpace(b->getPosition()).x;
        };
        const float pairMiddle = (middle(PAUSE_BTN_MUSIC) + middle(PAUSE_BTN_SOUND)) / 2;
        EXPECT_NEAR(pairMiddle, 160.f, 0.5f) << "the pair is centred on the screen";
        if (homeShown) {
            // With home shown, feedback and home sit symmetrically about the pair's middle, with
            // feedback more than 20 units to its left.
            EXPECT_NEAR((middle(PAUSE_BTN_FEEDBACK) + middle(PAUSE_BTN_HOME)) / 2, pairMiddle, 0.5f);
            EXPECT_LT(middle(PAUSE_BTN_FEEDBACK), pairMiddle - 20);
        } else {
            EXPECT_NEAR(middle(PAUSE_BTN_FEEDBACK), pairMiddle, 0.5f);
            // Leaving and entering again keeps it there.
            dialog->retain();
            dialog->removeFromParentAndCleanup(false);
            screen->addChild(dialog);
            dialog->release();
            runFrames(1);
            EXPECT_NEAR(middle(PAUSE_BTN_FEEDBACK), pairMiddle, 0.5f);
        }
        // Removing with cleanup and running a frame clears this dialog before the next case shows
        // a new screen.
        dialog->removeFromParentAndCleanup(true);
        runFrames(1);
    }
}

TEST_F(PauseLayerTest, FeedbackAsksThePlatformForItsScreen) {
    PauseLayer* dialog = open(ScreenKind::MainScene);
    ASSERT_NE(dialog, nullptr);
    tapNode(button(dialog, PAUSE_BTN_FEEDBACK));
    ASSERT_EQ(platform.requests().size(), 1u);
    // The press sends exactly one startFeedback request with an empty argument object.
    EXPECT_EQ(platform.requests()[0].text(), "startFeedback {}");
    EXPECT_EQ(screen->getChildren()->count(), 1u) << "the dialog stays open";
}

}  // namespace
