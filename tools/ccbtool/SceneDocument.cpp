// Field-by-field equality of the scene records, used to check that a document survives a trip
// through the binary form unchanged.
#include "SceneDocument.h"

bool SceneItem::operator==(const SceneItem& o) const {
    return integer == o.integer && real == o.real && text == o.text;
}

bool SceneProperty::operator==(const SceneProperty& o) const {
    return name == o.name && type == o.type && platform == o.platform && value == o.value;
}

bool SceneKeyframe::operator==(const SceneKeyframe& o) const {
    return time == o.time && easing == o.easing && easingOption == o.easingOption && value == o.value;
}

bool SceneTrack::operator==(const SceneTrack& o) const {
    return name == o.name && type == o.type && keyframes == o.keyframes;
}

bool SceneTimeline::operator==(const SceneTimeline& o) const {
    return sequenceId == o.sequenceId && tracks == o.tracks;
}

bool SceneCallbackKeyframe::operator==(const SceneCallbackKeyframe& o) const {
    return time == o.time && selector == o.selector && target == o.target;
}

bool SceneSoundKeyframe::operator==(const SceneSoundKeyframe& o) const {
    return time == o.time && file == o.file && pitch == o.pitch && pan == o.pan && gain == o.gain;
}

bool SceneSequence::operator==(const SceneSequence& o) const {
    return duration == o.duration && name == o.name && id == o.id && chainedId == o.chainedId &&
           callbacks == o.callbacks && sounds == o.sounds;
}

bool SceneNode::operator==(const SceneNode& o) const {
    return className == o.className && controller == o.controller && memberTarget == o.memberTarget &&
           memberName == o.memberName && timelines == o.timelines && properties == o.properties &&
           extraProperties == o.extraProperties && children == o.children;
}

bool SceneDocument::operator==(const SceneDocument& o) const {
    return version == o.version && scriptControlled == o.scriptControlled && sequences == o.sequences &&
           autoPlaySequenceId == o.autoPlaySequenceId && root == o.root;
}
