// Switching a group of audio objects together.
#include "CDAudioInterruptTargetGroup.h"

#include <algorithm>

namespace audio {
namespace {
// A target that is not an engine object is held as a plain pointer and kept alive by nothing; it
// has to be removed before it goes.
void retainTarget(CDAudioInterruptProtocol* target) {
    if (auto* object = dynamic_cast<engine::CCObject*>(target)) object->retain();
}
void releaseTarget(CDAudioInterruptProtocol* target) {
    if (auto* object = dynamic_cast<engine::CCObject*>(target)) object->release();
}
}  // namespace

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup() {
    // Reserving room only avoids early regrowth; more than 32 targets still fit.
    children_.reserve(32);
}

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup() {
    for (CDAudioInterruptProtocol* child : children_) releaseTarget(child);
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    if (!target) return;
    // A new member takes the group's current switches first, so one added to a muted group starts
    // muted. Adding the same target twice stores and retains it twice.
    target->setMute(mute_);
    target->setEnabled(enabled_);
    retainTarget(target);
    children_.push_back(target);
}

// An unknown target does nothing. A target added twice is removed one entry per call.
void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    const auto found = std::find(children_.begin(), children_.end(), target);
    if (found == children_.end()) return;
    children_.erase(found);
    releaseTarget(target);
}

void CDAudioInterruptTargetGroup::setMute(bool mute) {
    // An unchanged value returns early, so members switched directly keep their own state until
    // the group's value really changes.
    if (mute == mute_) return;
    mute_ = mute;
    for (CDAudioInterruptProtocol* child : children_) child->setMute(mute);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    for (CDAudioInterruptProtocol* child : children_) child->setEnabled(enabled);
}

}  // namespace audio
