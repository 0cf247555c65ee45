// Board motions as engine actions on the candy sprites.
#include "BoardActionAnimator.h"

#include "CCBlink.h"
#include "CCCallFunc.h"
#include "CCDelayTime.h"
#include "CCEaseSineIn.h"
#include "CCMoveBy.h"
#include "CCMoveTo.h"
#include "CCRepeatForever.h"
#include "CCSequence.h"
#include "CCShow.h"
#include "Candy.h"
#include "GameScene.h"

using namespace engine;

namespace {

// The target of a call step: holds the completion and runs it once, unless its animator was
// stopped since it was made.
class Completion : public CCObject {
public:
    // `alive` is shared with the animator and is read only when run is called.
    Completion(std::function<void()> done, std::shared_ptr<bool> alive)
        : m_done(std::move(done)), m_alive(std::move(alive)) {}
    void run() {
        // The completion runs at most once, and never once the animator's flag it was made with is
        // false.
        if (!m_done || !*m_alive) return;
        // Moved out first: the completion may stop the very action that holds this object.
        std::function<void()> done = std::move(m_done);
        // A moved-from std::function has no guaranteed state, so it is cleared explicitly and a
        // second run then does nothing.
        m_done = nullptr;
        done();
    }

private:
    std::function<void()> m_done;
    std::shared_ptr<bool> m_alive;
};

// This is null when the piece has no view or its view is not a Candy.
Candy* spriteOf(const BoardPiece& piece) {
    return dynamic_cast<Candy*>(piece.view);
}

int tagOf(CandyMotion motion) {
    switch (motion) {
        case CandyMotion::Fall:
            return BoardActionAnimator::kTagFall;
        case CandyMotion::Slide:
            return BoardActionAnimator::kTagSlide;
        case CandyMotion::Blink:
            return BoardActionAnimator::kTagBlink;
        case CandyMotion::Swap:
            break;
    }
    // -1 means untagged. The callers skip tagging, stopping and lookup for it, so a Swap cannot be
    // stopped or queried.
    return -1;
}

}  // namespace

BoardActionAnimator::BoardActionAnimator(GameScene* scene) : m_scene(scene), m_alive(std::make_shared<bool>(true)) {}

BoardActionAnimator::~BoardActionAnimator() {
    *m_alive = false;
}

CCFiniteTimeAction* BoardActionAnimator::callback(Callback done) {
    // The completion captures the current flag, so a later stopAll cancels it. The call step
    // becomes its only owner after the release.
    auto* target = new Completion(std::move(done), m_alive);
    CCFiniteTimeAction* step = CCCallFunc::create(target, static_cast<CallFuncHandler>(&Completion::run));
    target->release();  // the call step retains it
    return step;
}

void BoardActionAnimator::moveCandy(BoardPiece& piece, CandyMotion motion, BoardPoint to, bool relative, float seconds,
                                    Callback done) {
    Candy* sprite = spriteOf(piece);
    if (!sprite) {
        // A piece without a sprite cannot be drawn moving; the rules still go on.
        piece.position = relative ? BoardPoint{piece.position.x + to.x, piece.position.y + to.y} : to;
        if (done) done();
        return;
    }
    const CCPoint target(to.x, to.y);
    CCActionInterval* move = relative ? static_cast<CCActionInterval*>(CCMoveBy::create(seconds, target))
                                      : static_cast<CCActionInterval*>(CCMoveTo::create(seconds, target));
    if (motion == CandyMotion::Fall) move = CCEaseSineIn::create(move);
    // The completion follows the move in a sequence, so it runs in the frame the move ends.
    CCAction* action = done ? static_cast<CCAction*>(CCSequence::create(move, callback(std::move(done)), nullptr))
                            : static_cast<CCAction*>(move);
    const int tag = tagOf(motion);
    // The tag goes on the outer action, so stopping by tag stops the move and its completion
    // together.
    if (tag != -1) action->setTag(tag);
    sprite->runAction(action);
}

void BoardActionAnimator::blinkCandy(BoardPiece& piece) {
    Candy* sprite = spriteOf(piece);
    if (!sprite) return;
    CCFiniteTimeAction* once =
        CCSequence::create(CCDelayTime::create(5.0f), CCBlink::create(2.0f, 2), CCShow::create(), nullptr);
    CCAction* blink = CCRepeatForever::create(static_cast<CCActionInterval*>(once));
    blink->setTag(kTagBlink);
    sprite->runAction(blink);
}

void BoardActionAnimator::stopCandy(BoardPiece& piece, CandyMotion motion) {
    Candy* sprite = spriteOf(piece);
    if (!sprite) return;
    const int tag = tagOf(motion);
    if (tag != -1) sprite->stopActionByTag(tag);
    // A blink stopped mid-cycle can leave the sprite hidden.
    if (motion == CandyMotion::Blink) sprite->setVisible(true);
}

bool BoardActionAnimator::isRunning(const BoardPiece& piece, CandyMotion motion) const {
    Candy* sprite = spriteOf(piece);
    const int tag = tagOf(motion);
    // A Swap or a piece without a sprite always reads as not running.
    return sprite && tag != -1 && sprite->getActionByTag(tag) != nullptr;
}

int BoardActionAnimator::runningActions(const BoardPiece& piece) const {
    Candy* sprite = spriteOf(piece);
    return sprite ? static_cast<int>(sprite->numberOfRunningActions()) : 0;
}

void BoardActionAnimator::placeCandy(BoardPiece& piece) {
    if (Candy* sprite = spriteOf(piece)) sprite->setPosition(CCPoint(piece.position.x, piece.position.y));
}

void BoardActionAnimator::removeCandy(BoardPiece& piece) {
    if (Candy* sprite = spriteOf(piece)) sprite->stopAllActions();
}

void BoardActionAnimator::runSequence(BoardSequence sequence, int arg, Callback done) {
    // Without a scene, `done` never runs.
    if (!m_scene) return;
    m_scene->runBoardSequence(sequence, arg, callback(std::move(done)));
}

void BoardActionAnimator::stopAll() {
    *m_alive = false;
    m_alive = std::make_shared<bool>(true);
    if (m_scene) m_scene->stopBoardActions();
}
