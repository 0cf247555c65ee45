// A small world for board tests: an in-memory store, a recording analytics client and listener,
// a scripted random source, the virtual animator, and a board read from text.
#pragma once

#include "BoardModel.h"
#include "GameAnalyticsRecorder.h"
#include "GameData.h"
#include "GameTestSupport.h"
#include "HostRandom.h"
#include "MemoryUserDefaults.h"
#include "RecordingUserDefaults.h"
#include "VirtualAnimator.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Random draws from a script of fractions of [0, 1); a seeded generator once the script runs out.
class ScriptedRandom final : public engine::host::RandomSource {
public:
    uint32_t next() override {
        if (fractions.empty()) return fallback.next();
        double f = fractions.front();
        fractions.pop_front();
        return static_cast<uint32_t>(f * 4294967296.0);
    }
    // The next draw picks entry `index` of a list of n.
    void pick(int index, int n) { fractions.push_back((index + 0.5) / n); }
    std::deque<double> fractions;
    engine::host::SeededRandom fallback{12345};
};

// Keeps what the board told its screen as short texts.
class RecordingListener final : public BoardListener {
public:
    void candyRemoved(BoardPiece& c, int slot) override {
        add("removed " + cell(c) + (slot >= 0 ? " slot " + std::to_string(slot) : ""));
    }
    void playEffect(const std::string& file) override { add("effect " + file); }
    void playMusic(const std::string& file, bool loop) override { add("music " + file + (loop ? " loop" : "")); }
    void movesWarning() override { add("warning"); }
    void showAchievement() override { add("achievement"); }
    void showWinLayer() override { add("win dialog"); }
    void showFailLayer() override { add("fail dialog"); }
    void showExtraMoves(const FinishInfo& info) override { add("extra moves " + std::to_string(info.percent)); }
    void showLeaveLevel(const FinishInfo&) override { add("leave level"); }
    void showLevelMap() override { add("level map"); }
    void showSettings() override { add("settings"); }
    void showCoinShop() override { add("coin shop"); }
    void showNoCoins() override { add("no coins"); }
    void setButtonEnabled(int tag, bool on) override { add("button " + std::to_string(tag) + (on ? " on" : " off")); }
    void guideShown(GuideSteps& g) override { add("guide " + std::to_string(g.guideIndex + 1)); }
    void guideHidden() override { add("guide hidden"); }
    void guideStepShown(GuideSteps& g) override { add(g.isGuiding ? "guide step" : "guide ended"); }
    void guideRemoved() override { add("guide removed"); }
    void logEvent(const std::string& id, const EventParams& params) override {
        std::string text = "event " + id;
        for (const auto& p : params) text += " " + p.first + "=" + p.second;
        add(text);
    }

    static std::string cell(const BoardPiece& c) {
        return "(" + std::to_string(c.getGridX()) + "," + std::to_string(c.getGridY()) + ")";
    }
    void add(const std::string& text) { events.push_back(text); }
    bool has(const std::string& text) const { return count(text) > 0; }
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& e : events) n += e == text;
        return n;
    }
    std::vector<std::string> events;
};

class BoardTest : public ::testing::Test {
protected:
    BoardTest() {
        stage.stageID = 1;
        stage.move = 20;
        stage.oneStar = 50;
        stage.twoStar = 80;
        stage.threeStar = 100;
        stage.candy = "1,2,3,4,5,6";
    }

    // Builds the board from eight text lines (see BoardMap::fromText) with the test's stage.
    void load(const std::string& text) {
        BoardMap map;
        std::string error;
        ASSERT_TRUE(BoardMap::fromText(text, &map, &error)) << error;
        load(map);
    }
    // Builds the board from a map with the test's stage.
    void load(const BoardMap& map) {
        BoardServices services;
        services.animator = &animator;
        services.listener = &listener;
        services.gameData = &data;
        services.analytics = &analytics;
        services.random = &random;
        board = std::make_unique<BoardModel>(services);
        ASSERT_TRUE(board->loadLevel(stage, map));
    }

    // Loads and lets the opening sequence end, so the board takes moves.
    void open(const std::string& text) {
        load(text);
        board->onEnter();
        animator.advance(3.6f);
        ASSERT_TRUE(board->hasShowIn);
    }

    // The board as text, top row first: "." no cell, "-" an empty cell, a colour digit with "z"
    // (sleeping) or "k" (boxed), "e" and its stage for eggs, "x" and its stage for breakable
    // pieces, "b1" to "b3" for blocks.
    std::string dump() const {
        std::string out;
        for (int y = 7; y >= 0; --y) {
            for (int x = 0; x < 8; ++x) {
                if (x) out += ' ';
                out += token(x, y);
            }
            out += '\n';
        }
        return out;
    }
    std::string token(int x, int y) const {
        if (!board->isPlayable(x, y)) return ".";
        BoardPiece* c = board->candyAt(x, y);
        if (!c) return "-";
        if (c->isNormal()) return std::to_string(c->type) + (c->value == 1 ? "z" : c->value == -1 ? "k" : "");
        if (c->type == TYPE_EGG) return "e" + std::to_string(c->value);
        if (c->type == TYPE_BREAKABLE) return "x" + std::to_string(c->value);
        return "b" + std::to_string(c->type - 99);
    }

    // A finger put on (x, y) and moved by (dx, dy) points.
    void swipe(int x, int y, float dx, float dy) {
        board->touchBegan(x, y);
        board->touchMoved(BoardPoint{100 + dx, 100 + dy}, BoardPoint{100, 100});
    }

    std::vector<std::string> journalLines() const {
        std::vector<std::string> out;
        std::istringstream in(journal.str());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    ScopedVirtualClock clock;
    CapturedLog log;
    MemoryUserDefaults store;
    GameData data{&store};
    std::ostringstream journal;
    GameAnalyticsRecorder analytics{&journal, "dev"};
    ScriptedRandom random;
    VirtualAnimator animator{&clock.clock};
    RecordingListener listener;
    StageItem stage;
    std::unique_ptr<BoardModel> board;
};

// Eight lines with the given bottom lines; every other cell is not playable.
inline std::string bottomRows(std::vector<std::string> rows) {
    std::string text;
    for (size_t i = rows.size(); i < 8; ++i) text += ". . . . . . . .\n";
    for (const auto& r : rows) text += r + "\n";
    return text;
}

// Like bottomRows (at most four rows), under a column-7 pattern that always offers a move, so a
// move end finds a hint instead of shuffling the board.
inline std::string withMove(std::vector<std::string> rows) {
    std::string text = ". . . . . . . 5\n. . . . . . . 6\n. . . . . . . 5\n. . . . . . . 5\n";
    for (size_t i = rows.size(); i < 4; ++i) text += ". . . . . . . .\n";
    for (const auto& r : rows) text += r + "\n";
    return text;
}
