// What the board tells its screen besides animations: sounds, effects, display refreshes,
// dialogs, buttons, the tutorial guide and analytics events. Every operation does nothing by
// default, so the level tools and tests listen only to what they need.
#pragma once

#include "BoardPiece.h"
#include "FinishInfo.h"

#include <string>
#include <utility>
#include <vector>

class GuideSteps;

// The particle effects of the board.
enum class BoardEffect {
    Burst,    // a candy was removed
    PopLine,  // a run of four marked its bonus line
    Beams,    // a crossing marked its row and column (arg: the candy's colour)
    AddOne,   // an ice cell added a badge point
    Twinkle,  // all targets reached
};

using EventParams = std::vector<std::pair<std::string, std::string>>;

class BoardListener {
public:
    virtual ~BoardListener() = default;

    // A new candy stands on the board (set-up, a grown egg, a spawn); the screen may attach a view.
    virtual void candyAdded(BoardPiece&) {}
    // The candy left the board: collected for target slot `slot` (it flies there), or, with -1,
    // simply removed.
    virtual void candyRemoved(BoardPiece&, int /*slot*/) {}
    // Played only while the stored switches are on.
    virtual void playEffect(const std::string& /*file*/) {}
    virtual void playMusic(const std::string& /*file*/, bool /*loop*/) {}
    virtual void showEffect(BoardEffect, BoardPoint, int /*arg*/) {}
    // The target counts, the result in percent and the stars changed.
    virtual void targetsChanged() {}
    virtual void movesChanged() {}
    // The moves left reached 5: the warning glow starts (once).
    virtual void movesWarning() {}
    virtual void showAchievement() {}
    virtual void showWinLayer() {}
    virtual void showFailLayer() {}
    // The extra-moves offer (out of moves) and the leave-level question.
    virtual void showExtraMoves(const FinishInfo&) {}
    virtual void showLeaveLevel(const FinishInfo&) {}
    virtual void showLevelMap() {}
    virtual void showSettings() {}
    virtual void showCoinShop() {}
    virtual void showNoCoins() {}
    virtual void setButtonEnabled(int /*tag*/, bool /*enabled*/) {}
    virtual void coinsChanged() {}
    // The tutorial overlay: made (its first step already shown), hidden while a move is counted,
    // advanced to its next step, and removed.
    virtual void guideShown(GuideSteps&) {}
    virtual void guideHidden() {}
    virtual void guideStepShown(GuideSteps&) {}
    virtual void guideRemoved() {}
    // An analytics event of the analytics plug-in.
    virtual void logEvent(const std::string& /*eventId*/, const EventParams&) {}
};
