// The records of one scene file as the tool holds it between JSON and the binary form: header,
// sequences with their channels, and the node tree with properties and timelines. Texts are kept
// as texts; the string cache exists only in the binary form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One primitive item of a value. Which field counts follows from the item kind that the shared
// property-type table gives for the item's place: integers, bools and bytes use `integer`, floats
// `real`, cached strings `text`.
struct SceneItem {
    int64_t integer = 0;
    float real = 0.0f;
    std::string text;

    bool operator==(const SceneItem& o) const;
    bool operator!=(const SceneItem& o) const { return !(*this == o); }
};

struct SceneProperty {
    std::string name;
    int type = 0;      // property type as numbered in the file; 28 and above carry no value
    int platform = 0;  // 0 or 1 apply the property; any other value is read and dropped
    std::vector<SceneItem> value;

    bool operator==(const SceneProperty& o) const;
};

struct SceneKeyframe {
    float time = 0.0f;
    int easing = 1;  // easing type; only types 2 to 7 carry the option
    float easingOption = 0.0f;
    std::vector<SceneItem> value;  // empty for property types that cannot be animated

    bool operator==(const SceneKeyframe& o) const;
};

// One animated property of one node in one sequence.
struct SceneTrack {
    std::string name;
    int type = 0;
    std::vector<SceneKeyframe> keyframes;

    bool operator==(const SceneTrack& o) const;
};

struct SceneTimeline {
    int sequenceId = 0;
    std::vector<SceneTrack> tracks;

    bool operator==(const SceneTimeline& o) const;
};

struct SceneCallbackKeyframe {
    float time = 0.0f;
    std::string selector;
    int target = 0;  // target type: 1 the document root, 2 the owner

    bool operator==(const SceneCallbackKeyframe& o) const;
};

struct SceneSoundKeyframe {
    float time = 0.0f;
    std::string file;
    float pitch = 1.0f;
    float pan = 0.0f;
    float gain = 1.0f;

    bool operator==(const SceneSoundKeyframe& o) const;
};

struct SceneSequence {
    float duration = 0.0f;
    std::string name;
    int id = 0;
    int chainedId = -1;
    std::vector<SceneCallbackKeyframe> callbacks;
    std::vector<SceneSoundKeyframe> sounds;

    bool operator==(const SceneSequence& o) const;
};

struct SceneNode {
    std::string className;
    std::string controller;  // written only when the document is script-controlled
    int memberTarget = 0;    // target type; the member name is written only when it is not 0
    std::string memberName;
    std::vector<SceneTimeline> timelines;
    std::vector<SceneProperty> properties;
    std::vector<SceneProperty> extraProperties;
    std::vector<SceneNode> children;

    bool operator==(const SceneNode& o) const;
};

struct SceneDocument {
    int version = 5;
    bool scriptControlled = false;
    std::vector<SceneSequence> sequences;
    int autoPlaySequenceId = -1;
    SceneNode root;

    bool operator==(const SceneDocument& o) const;
    bool operator!=(const SceneDocument& o) const { return !(*this == o); }
};
