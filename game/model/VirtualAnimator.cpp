// The board's motions and sequences on a virtual clock, stepped like the engine's actions.
#include "VirtualAnimator.h"

#include "HostClock.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
// The engine's action tags of the board's motions.
constexpr int kTagNone = -1;
constexpr int kTagBlink = 101;
constexpr int kTagFall = 102;
constexpr int kTagSlide = 104;

// Swap gets no tag; in this class actions are found by their motion, not by tag.
int tagOf(CandyMotion motion) {
    switch (motion) {
        case CandyMotion::Fall:
            return kTagFall;
        case CandyMotion::Slide:
            return kTagSlide;
        case CandyMotion::Blink:
            return kTagBlink;
        case CandyMotion::Swap:
            return kTagNone;
    }
    return kTagNone;
}
}  // namespace

// One candy motion or one sequence timer. `done` marks an action whose end was reached and whose
// callback ran. `forever` marks an action that never ends. `firstTick` makes the first step take
// no time.
struct VirtualAnimator::Action {
    CandyMotion motion = CandyMotion::Swap;
    int tag = kTagNone;
    BoardPiece* candy = nullptr;  // weak; null for a sequence
    float duration = 0;
    float elapsed = 0;
    bool firstTick = true;
    bool forever = false;
    bool done = false;
    bool eased = false;
    bool relative = false;
    BoardPoint from;
    BoardPoint to;
    Callback callback;
};

// The actions of one target. Candy targets use sequence id 0, and each sequence gets a fresh id
// with a null candy, so no two sequences share an element.
struct VirtualAnimator::Element {
    const BoardPiece* candy = nullptr;
    int sequenceId = 0;
    std::vector<std::shared_ptr<Action>> actions;
};

VirtualAnimator::VirtualAnimator(engine::host::VirtualClock* wallClock) : wallClock_(wallClock) {}

VirtualAnimator::~VirtualAnimator() = default;

VirtualAnimator::Element* VirtualAnimator::elementFor(const BoardPiece* candy, int sequenceId, bool create) {
    for (auto& e : elements_) {
        if (e->candy == candy && e->sequenceId == sequenceId) return e.get();
    }
    if (!create) return nullptr;
    // A new target is appended, so it is stepped after every target that already exists.
    elements_.push_back(std::make_unique<Element>());
    elements_.back()->candy = candy;
    elements_.back()->sequenceId = sequenceId;
    return elements_.back().get();
}

void VirtualAnimator::add(Element* element, std::shared_ptr<Action> action) {
    element->actions.push_back(std::move(action));
}

void VirtualAnimator::moveCandy(BoardPiece& candy, CandyMotion motion, BoardPoint to, bool relative, float seconds,
                                Callback done) {
    auto action = std::make_shared<Action>();
    action->motion = motion;
    action->tag = tagOf(motion);
    action->candy = &candy;
    // An interval of 0 s is kept as the smallest float, so it still ends on its second step.
    action->duration = seconds > 0 ? seconds : FLT_EPSILON;
    // Only falls are eased, like the sine-in ease of the game's animator.
    action->eased = motion == CandyMotion::Fall;
    action->relative = relative;
    action->from = candy.position;
    // A relative target is fixed from the position at start. For example, (3, 4) plus (0, -1)
    // gives (3, 3).
    action->to = relative ? BoardPoint{candy.position.x + to.x, candy.position.y + to.y} : to;
    action->callback = std::move(done);
    add(elementFor(&candy, 0, true), std::move(action));
}

void VirtualAnimator::blinkCandy(BoardPiece& candy) {
    auto action = std::make_shared<Action>();
    action->motion = CandyMotion::Blink;
    action->tag = kTagBlink;
    action->candy = &candy;
    // A blink never ends and never moves the piece, and pendingActions leaves it out.
    action->forever = true;
    action->duration = 7.0f;
    add(elementFor(&candy, 0, true), std::move(action));
}

// Only the candy's first action of that motion is removed, and sequence timers are never touched.
void VirtualAnimator::stopCandy(BoardPiece& candy, CandyMotion motion) {
    Element* e = elementFor(&candy, 0, false);
    if (!e) return;
    for (auto& a : e->actions) {
        if (a->motion == motion) {
            removeAction(e, a.get());
            return;
        }
    }
}

bool VirtualAnimator::isRunning(const BoardPiece& candy, CandyMotion motion) const {
    for (const auto& e : elements_) {
        if (e->candy != &candy || e->sequenceId != 0) continue;
        for (const auto& a : e->actions) {
            if (a->motion == motion) return true;
        }
    }
    return false;
}

int VirtualAnimator::runningActions(const BoardPiece& candy) const {
    for (const auto& e : elements_) {
        if (e->candy == &candy && e->sequenceId == 0) return static_cast<int>(e->actions.size());
    }
    return 0;
}

void VirtualAnimator::removeCandy(BoardPiece& candy) {
    // Leaving the board stops every action of the candy, as a node's clean-up does.
    while (Element* e = elementFor(&candy, 0, false)) {
        if (e->actions.empty()) break;
        removeAction(e, e->actions.front().get());
    }
}

// The timer has no candy, so it only counts sequenceSeconds of time and then runs `done`.
void VirtualAnimator::runSequence(BoardSequence sequence, int arg, Callback done) {
    sequences.push_back(StartedSequence{sequence, arg, now_});
    auto action = std::make_shared<Action>();
    action->duration = sequenceSeconds(sequence);
    action->callback = std::move(done);
    add(elementFor(nullptr, ++nextSequenceId_, true), std::move(action));
}

void VirtualAnimator::stopAll() {
    // From the back, so erasing an emptied element leaves the ones still to visit in place.
    for (long j = static_cast<long>(elements_.size()) - 1; j >= 0; --j) {
        Element* e = elements_[j].get();
        while (!e->actions.empty()) {
            bool last = e->actions.size() == 1;
            removeAction(e, e->actions.front().get());
            if (last) break;  // a non-current element is gone now
        }
    }
}

// This may run from a callback during a step. When the walk is at index 2 and index 0 is removed,
// actionIndex_ becomes 1, and the loop's ++ then reaches the former index 3. The current element,
// once emptied, is left for step to erase.
void VirtualAnimator::removeAction(Element* element, Action* action) {
    auto it = std::find_if(element->actions.begin(), element->actions.end(),
                           [&](const std::shared_ptr<Action>& a) { return a.get() == action; });
    if (it == element->actions.end()) return;
    long index = it - element->actions.begin();
    if (action == currentAction_) currentActionSalvaged_ = true;
    element->actions.erase(it);
    if (element == currentElement_ && actionIndex_ >= index) --actionIndex_;
    if (!element->actions.empty()) return;
    if (element == currentElement_) {
        currentTargetSalvaged_ = true;
        return;
    }
    for (long j = 0; j < static_cast<long>(elements_.size()); ++j) {
        if (elements_[j].get() != element) continue;
        elements_.erase(elements_.begin() + j);
        if (j < elementIndex_) --elementIndex_;
        break;
    }
}

void VirtualAnimator::stepAction(Action& action, float dt) {
    // As with an engine action, the first step takes no time. A 0.5 s action therefore ends about
    // 30 frames after the frame of its first step.
    if (action.firstTick) {
        action.firstTick = false;
        action.elapsed = 0;
    } else {
        action.elapsed += dt;
    }
    if (action.forever) return;
    // t is clamped, so the piece ends exactly on `to`.
    float t = std::min(1.0f, action.elapsed / action.duration);
    if (action.candy && action.motion != CandyMotion::Blink) {
        // The eased rate is 1 - cos(t·π/2); t = 0.5 gives about 0.29, so a fall starts slowly.
        float rate = action.eased ? 1.0f - std::cos(t * 1.57079632679f) : t;
        action.candy->position.x = action.from.x + (action.to.x - action.from.x) * rate;
        action.candy->position.y = action.from.y + (action.to.y - action.from.y) * rate;
    }
    if (t >= 1.0f && !action.done) {
        action.done = true;
        if (action.callback) {
            // The callback is copied first, so it outlives the action if the callback removes it.
            Callback callback = action.callback;
            callback();
        }
    }
}

void VirtualAnimator::step(float dt) {
    now_ += dt;
    // One frame of 1/60 s advances the wall clock by 16667 µs.
    if (wallClock_) wallClock_->advanceMicroseconds(static_cast<int64_t>(std::llround(dt * 1e6)));
    // The indices are members so removeAction can shift them when a callback removes actions
    // mid-walk. The size is read again on every pass, so targets added during the walk are stepped
    // in the same frame.
    for (elementIndex_ = 0; elementIndex_ < static_cast<long>(elements_.size()); ++elementIndex_) {
        Element* element = elements_[elementIndex_].get();
        currentElement_ = element;
        currentTargetSalvaged_ = false;
        for (actionIndex_ = 0; actionIndex_ < static_cast<long>(element->actions.size()); ++actionIndex_) {
            std::shared_ptr<Action> action = element->actions[actionIndex_];
            currentAction_ = action.get();
            currentActionSalvaged_ = false;
            stepAction(*action, dt);
            // The action is not removed a second time when its callback already removed it.
            if (!currentActionSalvaged_ && action->done) removeAction(element, action.get());
            currentAction_ = nullptr;
        }
        currentElement_ = nullptr;
        if (currentTargetSalvaged_ && element->actions.empty()) {
            // The current element, emptied during its own walk, is erased here. The index steps
            // back so the next element is not skipped.
            elements_.erase(elements_.begin() + elementIndex_);
            --elementIndex_;
        }
    }
}

void VirtualAnimator::advance(float seconds) {
    // The 1e-4 slack keeps float error from adding a frame: 0.5 s gives 30 frames, not 31.
    int frames = static_cast<int>(std::ceil(seconds / kFrameSeconds - 1e-4));
    for (int i = 0; i < frames; ++i) step();
}

int VirtualAnimator::pendingActions() const {
    int count = 0;
    for (const auto& e : elements_) {
        for (const auto& a : e->actions) {
            if (!a->forever) ++count;
        }
    }
    return count;
}

bool VirtualAnimator::runUntilIdle(float maxSeconds) {
    double end = now_ + maxSeconds;
    // The check comes before each step. Only hint blinks left counts as idle, and virtual time
    // reaching the end first returns false.
    while (pendingActions() > 0) {
        if (now_ >= end) return false;
        step();
    }
    return true;
}
