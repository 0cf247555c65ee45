// Field-by-field equality of the scene records, used to check that a document survives a trip
// through the binary form unchanged.
#include "SceneDocument.h"

#include <cmath>

namespace {

// Floats are the same when they code the same value: -0 is not 0, and any NaN is NaN.
bool same(float a, float b) {
    // A NaN is unequal to itself under ==, so the isnan branch makes any two NaNs equal. Since
    // 0.0f == -0.0f is true, the sign-bit test is what tells 0 and -0 apart.
    return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

// All three fields are compared, not only the one the item kind selects. The parser fills just
// that one field and leaves the others at their defaults, so a decoded item matches one built the
// same way.
bool SceneItem::operator==(const SceneItem& o) const {
    return integer == o.integer && same(real, o.real) && text == o.text;
}

bool SceneProperty::operator==(const SceneProperty& o) const {
    // The value vectors compare item by item through SceneItem's ==, so float items go through
    // same().
    return name == o.name && type == o.type && platform == o.platform && value == o.value;
}

bool SceneKeyframe::operator==(const SceneKeyframe& o) const {
    // easingOption is compared whatever the easing is. The parser reads it only for easings that
    // carry an option and otherwise leaves it at 0.
    return same(time, o.time) && easing == o.easing && same(easingOption, o.easingOption) && value == o.value;
}

bool SceneTrack::operator==(const SceneTrack& o) const {
    // Keyframes are compared in order, so reordering them makes the tracks unequal.
    return name == o.name && type == o.type && keyframes == o.keyframes;
}

bool SceneTimeline::operator==(const SceneTimeline& o) const {
    return sequenceId == o.sequenceId && tracks == o.tracks;
}

bool SceneCallbackKeyframe::operator==(const SceneCallbackKeyframe& o) const {
    return same(time, o.time) && selector == o.selector && target == o.target;
}

bool SceneSoundKeyframe::operator==(const SceneSoundKeyframe& o) const {
    return same(time, o.time) && file == o.file && same(pitch, o.pitch) && same(pan, o.pan) && same(gain, o.gain);
}

bool SceneSequence::operator==(const SceneSequence& o) const {
    // Callbacks and sounds are compared in order, and their times and levels go through same().
    return same(duration, o.duration) && name == o.name && id == o.id && chainedId == o.chainedId &&
           callbacks == o.callbacks && sounds == o.sounds;
}

bool SceneNode::operator==(const SceneNode& o) const {
    // The controller is compared even when the document is not script-controlled; the parser then
    // leaves it empty. Properties, extra properties and children count in order, and children
    // recurse through the whole subtree.
    return className == o.className && controller == o.controller && memberTarget == o.memberTarget &&
           memberName == o.memberName && timelines == o.timelines && properties == o.properties &&
           extraProperties == o.extraProperties && children == o.children;
}

bool SceneDocument::operator==(const SceneDocument& o) const {
    // The root comparison recurses through every node of the tree.
    return version == o.version && scriptControlled == o.scriptControlled && sequences == o.sequences &&
           autoPlaySequenceId == o.autoPlaySequenceId && root == o.root;
}
