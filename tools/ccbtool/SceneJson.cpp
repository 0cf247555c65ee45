// JSON in both directions over jansson. The formatter is our own so that short values stay on
// one line ("value": [160, 240, "TopLeft"]) and floats come out as their shortest decimals.
#include "SceneJson.h"

#include "CCBPropertyTypes.h"

#include <jansson.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <memory>

using engine::extension::ccbEasingHasOption;
using engine::extension::CCBItem;
using engine::extension::CCBPropertyType;
using engine::extension::CCBPropertyTypeInfo;
using engine::extension::ccbPropertyTypeInfo;

namespace {

// Lets a unique_ptr hold the single reference that json_loadb or documentJson hands back, so parse
// and format free the whole tree on every return path.
struct JsonDeleter {
    void operator()(json_t* j) const { json_decref(j); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

// Items that hold an enum value are shown by name; which enum follows from the property type
// and the item's place in the value.
struct EnumNames {
    // Gives the name of a value. enumJson falls back to the plain number when this returns null.
    const char* (*name)(int);
    // Gives the value for a name. A negative result means the name is unknown, and enumValue
    // reports it as such.
    int (*byName)(const std::string&);
    // A noun phrase with its article, placed after "is not" or "must be" in error messages.
    const char* what;
};

const EnumNames kPositionType{engine::extension::ccbPositionTypeName, engine::extension::ccbPositionTypeByName,
                              "a position type"};
const EnumNames kSizeType{engine::extension::ccbSizeTypeName, engine::extension::ccbSizeTypeByName, "a size type"};
const EnumNames kScaleType{engine::extension::ccbScaleTypeName, engine::extension::ccbScaleTypeByName, "a scale type"};
const EnumNames kTargetType{engine::extension::ccbTargetTypeName, engine::extension::ccbTargetTypeByName,
                            "a target type"};
const EnumNames kEasingType{engine::extension::ccbEasingTypeName, engine::extension::ccbEasingTypeByName,
                            "an easing type"};

// Reader::items and itemsJson both ask this, so a name written for an item reads back as the same
// number. For a Size value, item 2 is looked up in kSizeType, while items 0 and 1 get null and
// stay plain numbers in both directions.
const EnumNames* enumOfItem(int type, int index) {
    switch (static_cast<CCBPropertyType>(type)) {
        case CCBPropertyType::Position:
            return index == 2 ? &kPositionType : nullptr;
        case CCBPropertyType::Size:
            return index == 2 ? &kSizeType : nullptr;
        case CCBPropertyType::Scale:
            return index == 2 ? &kScaleType : nullptr;
        case CCBPropertyType::ScaledFloat:
            return index == 1 ? &kScaleType : nullptr;
        case CCBPropertyType::MenuCallback:
        case CCBPropertyType::ControlCallback:
            return index == 1 ? &kTargetType : nullptr;
        default:
            return nullptr;
    }
}

// A file may hold floats that JSON numbers cannot show; they are written as these names.
struct NonFinite {
    const char* name;
    float value;
};
// real matches these names when reading a string, and jsonFloat matches them when writing. The
// names are spelled the same in both places, so non-finite floats survive a round trip.
const NonFinite kNonFinite[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"Infinity", std::numeric_limits<float>::infinity()},
    {"-Infinity", -std::numeric_limits<float>::infinity()},
};

// Used only in messages. A type with no table entry shows as its number, so type 99 appears as
// "99".
std::string typeName(int type) {
    const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(type);
    return info != nullptr ? info->name : std::to_string(type);
}

// ---------------------------------------------------------------- reading

class Reader {
public:
    // Key names are checked before any value is read, so a misspelt key is reported ahead of a bad
    // value. Absent optional keys leave the values already in d; parse resets d beforehand, so
    // those are SceneDocument's defaults.
    bool document(json_t* j, SceneDocument& d) {
        if (!object(j, "document", {"version", "scriptControlled", "sequences", "autoPlaySequenceId", "root"})) {
            return false;
        }
        // version must be 0 or more, while autoPlaySequenceId may take any int32, negatives
        // included.
        if (!integer(j, "version", "version", d.version, 0, std::numeric_limits<int32_t>::max()) ||
            !boolean(j, "scriptControlled", "scriptControlled", d.scriptControlled) ||
            !integer(j, "autoPlaySequenceId", "autoPlaySequenceId", d.autoPlaySequenceId,
                     std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())) {
            return false;
        }
        json_t* sequences = json_object_get(j, "sequences");
        if (sequences != nullptr) {
            if (!json_is_array(sequences)) {
                return fail("sequences", "must be an array");
            }
            // Each sequence is placed in the vector first and filled in place. On failure the
            // partly read entry stays behind, but the false result reaches parse.
            for (size_t i = 0; i < json_array_size(sequences); ++i) {
                d.sequences.emplace_back();
                if (!sequence(json_array_get(sequences, i), "sequences[" + std::to_string(i) + "]",
                              d.sequences.back())) {
                    return false;
                }
            }
        }
        // Only root is required at the top level. Every other key may be left out.
        json_t* root = json_object_get(j, "root");
        if (root == nullptr) {
            return fail("root", "is missing: a document has one root node");
        }
        return node(root, "root", d.root);
    }

    // Holds the first failure only, with its path, e.g. "root.children[2].properties[0].type:
    // ...".
    const std::string& error() const { return error_; }

private:
    // Only the first message is kept, because each caller returns false straight up the chain.
    // Returning false lets callers write both "return fail(...)" and "ok || fail(...)".
    bool fail(const std::string& where, const std::string& what) {
        if (error_.empty()) {
            error_ = where + ": " + what;
        }
        return false;
    }

    // An object with only the keys given.
    bool object(json_t* j, const std::string& where, std::initializer_list<const char*> keys) {
        if (!json_is_object(j)) {
            return fail(where, "must be an object");
        }
        const char* key;
        json_t* value;
        json_object_foreach(j, key, value) {
            bool known = false;
            for (const char* k : keys) {
                known = known || std::string(k) == key;
            }
            if (!known) {
                return fail(where, std::string("has an unknown key \"") + key + "\"");
            }
        }
        return true;
    }

    // An absent key leaves out untouched and succeeds unless required. The range is checked in 64
    // bits before the cast, so 3000000000 for an int32 field fails with a range message instead of
    // wrapping.
    template <typename T>
    bool integer(json_t* obj, const char* key, const std::string& where, T& out, int64_t min, int64_t max,
                 bool required = false) {
        json_t* j = json_object_get(obj, key);
        if (j == nullptr) {
            return !required || fail(where, "is missing");
        }
        if (!json_is_integer(j)) {
            return fail(where, "must be a whole number");
        }
        const json_int_t v = json_integer_value(j);
        if (v < min || v > max) {
            return fail(where,
                        std::to_string(v) + " is out of range " + std::to_string(min) + " to " + std::to_string(max));
        }
        out = static_cast<T>(v);
        return true;
    }

    // Accepts one of the three non-finite names, then any JSON number, integers included. Any
    // other string falls through to "must be a number".
    bool real(json_t* j, const std::string& where, float& out) {
        if (json_is_string(j)) {
            const std::string name = json_string_value(j);
            for (const NonFinite& n : kNonFinite) {
                if (name == n.name) {
                    out = n.value;
                    return true;
                }
            }
        }
        if (!json_is_number(j)) {
            return fail(where, "must be a number");
        }
        const double v = json_number_value(j);
        // Up to half a unit in the last place above the largest float still rounds to it; the
        // shortest decimal of that float (3.4028235e38) lies there.
        const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
        // The unit in the last place at FLT_MAX is 2^104, and half of it is 2^103. A value exactly
        // at the limit is a tie that rounds to even, which overflows to infinity. Using >= rejects
        // that tie too.
        if (!std::isfinite(v) || std::fabs(v) >= limit) {
            return fail(where, "does not fit a float");
        }
        out = static_cast<float>(v);
        return true;
    }

    // Keyed form of real. An absent key succeeds unless required and leaves out as it was.
    bool real(json_t* obj, const char* key, const std::string& where, float& out, bool required) {
        json_t* j = json_object_get(obj, key);
        if (j == nullptr) {
            return !required || fail(where, "is missing");
        }
        return real(j, where, out);
    }

    // Never required. An absent key keeps the caller's value.
    bool boolean(json_t* obj, const char* key, const std::string& where, bool& out) {
        json_t* j = json_object_get(obj, key);
        if (j == nullptr) {
            return true;
        }
        if (!json_is_boolean(j)) {
            return fail(where, "must be true or false");
        }
        out = json_is_true(j);
        return true;
    }

    bool text(json_t* j, const std::string& where, std::string& out) {
        if (!json_is_string(j)) {
            return fail(where, "must be a string");
        }
        out.assign(json_string_value(j), json_string_length(j));
        return true;
    }

    bool text(json_t* obj, const char* key, const std::string& where, std::string& out, bool required) {
        json_t* j = json_object_get(obj, key);
        if (j == nullptr) {
            return !required || fail(where, "is missing");
        }
        return text(j, where, out);
    }

    // A number, or the name of a value of the enum.
    bool enumValue(json_t* j, const EnumNames* names, const std::string& where, int64_t& out, int64_t min,
                   int64_t max) {
        if (names != nullptr && json_is_string(j)) {
            const int v = names->byName(json_string_value(j));
            if (v < 0) {
                return fail(where, std::string("\"") + json_string_value(j) + "\" is not " + names->what);
            }
            out = v;
            return true;
        }
        if (!json_is_integer(j)) {
            return fail(where, names != nullptr ? std::string("must be ") + names->what + " name or a whole number"
                                                : "must be a whole number");
        }
        out = json_integer_value(j);
        if (out < min || out > max) {
            return fail(where,
                        std::to_string(out) + " is out of range " + std::to_string(min) + " to " + std::to_string(max));
        }
        return true;
    }

    // Reads a keyed enum as a name or a number from 0 to INT32_MAX. An absent optional key leaves
    // out unchanged.
    bool enumField(json_t* obj, const char* key, const EnumNames& names, const std::string& where, int& out,
                   bool required) {
        json_t* j = json_object_get(obj, key);
        if (j == nullptr) {
            return !required || fail(where, "is missing");
        }
        int64_t v = 0;
        if (!enumValue(j, &names, where, v, 0, std::numeric_limits<int32_t>::max())) {
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }

    // Always required. A name must appear in the property-type table, but a bare number from 0 to
    // INT32_MAX is accepted even with no table entry. property and keyframe then find no info and
    // expect no value.
    bool propertyType(json_t* obj, const std::string& where, int& out) {
        json_t* j = json_object_get(obj, "type");
        if (j == nullptr) {
            return fail(where, "is missing");
        }
        if (json_is_string(j)) {
            out = engine::extension::ccbPropertyTypeByName(json_string_value(j));
            return out >= 0 || fail(where, std::string("\"") + json_string_value(j) + "\" is not a property type");
        }
        int64_t v = 0;
        if (!enumValue(j, nullptr, where, v, 0, std::numeric_limits<int32_t>::max())) {
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }

    // Checks a value against the item kinds listed for its type. With 0 items the value must be
    // absent. With 1 item it is a bare value, not an array. With more, it must be an array of
    // exactly that many: for a 3-item type, [1, 2] fails with "must be an array of 3 items". Items
    // are appended to out in order. kinds is never read when count is 0, so a null table is fine
    // there.
    bool items(json_t* j, const CCBItem* kinds, int count, int type, const std::string& where,
               std::vector<SceneItem>& out) {
        if (count == 0) {
            if (j == nullptr) {
                return true;
            }
            // The message tells apart a type missing from the table and a known type whose
            // keyframes carry nothing.
            return fail(where, ccbPropertyTypeInfo(type) == nullptr
                                   ? "is given, but type " + std::to_string(type) + " has no coding and takes no value"
                                   : "is given, but a " + typeName(type) + " keyframe carries no value");
        }
        if (j == nullptr) {
            return fail(where, "is missing");
        }
        if (count > 1 && (!json_is_array(j) || json_array_size(j) != static_cast<size_t>(count))) {
            return fail(where, "must be an array of " + std::to_string(count) + " items for a " + typeName(type));
        }
        for (int i = 0; i < count; ++i) {
            json_t* item = count > 1 ? json_array_get(j, static_cast<size_t>(i)) : j;
            const std::string at = count > 1 ? where + "[" + std::to_string(i) + "]" : where;
            SceneItem v;
            switch (kinds[i]) {
                case CCBItem::UnsignedInteger:
                    // Unsigned items span 0..4294967295, and at the places enumOfItem names they
                    // may also be given by name.
                    if (!enumValue(item, enumOfItem(type, i), at, v.integer, 0, std::numeric_limits<uint32_t>::max())) {
                        return false;
                    }
                    break;
                case CCBItem::Integer:
                    if (!enumValue(item, nullptr, at, v.integer, std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max())) {
                        return false;
                    }
                    break;
                case CCBItem::Float:
                    if (!real(item, at, v.real)) {
                        return false;
                    }
                    break;
                case CCBItem::Bool:
                    if (!json_is_boolean(item)) {
                        return fail(at, "must be true or false");
                    }
                    // Bools are stored in the integer slot as 0 or 1. itemsJson turns any non-zero
                    // value back into true.
                    v.integer = json_is_true(item) ? 1 : 0;
                    break;
                case CCBItem::Byte:
                    // Bytes take numbers 0..255 only. No names are accepted.
                    if (!enumValue(item, nullptr, at, v.integer, 0, 255)) {
                        return false;
                    }
                    break;
                case CCBItem::String:
                case CCBItem::CachedString:
                    if (!text(item, at, v.text)) {
                        return false;
                    }
                    break;
            }
            out.push_back(std::move(v));
        }
        return true;
    }

    // id, name and duration are required, while chainedId may be left out. callbacks and sounds
    // are optional arrays, read in order.
    bool sequence(json_t* j, const std::string& where, SceneSequence& s) {
        if (!object(j, where, {"id", "name", "duration", "chainedId", "callbacks", "sounds"}) ||
            !integer(j, "id", where + ".id", s.id, 0, std::numeric_limits<int32_t>::max(), true) ||
            !text(j, "name", where + ".name", s.name, true) ||
            !real(j, "duration", where + ".duration", s.duration, true) ||
            !integer(j, "chainedId", where + ".chainedId", s.chainedId, std::numeric_limits<int32_t>::min(),
                     std::numeric_limits<int32_t>::max())) {
            return false;
        }
        json_t* callbacks = json_object_get(j, "callbacks");
        if (callbacks != nullptr && !json_is_array(callbacks)) {
            return fail(where + ".callbacks", "must be an array");
        }
        // json_array_size gives 0 for a null pointer, so an absent callbacks key simply runs no
        // iterations.
        for (size_t i = 0; i < json_array_size(callbacks); ++i) {
            const std::string at = where + ".callbacks[" + std::to_string(i) + "]";
            json_t* c = json_array_get(callbacks, i);
            SceneCallbackKeyframe k;
            // Every callback needs time, selector and target. The target may be given by name or
            // by number.
            if (!object(c, at, {"time", "selector", "target"}) || !real(c, "time", at + ".time", k.time, true) ||
                !text(c, "selector", at + ".selector", k.selector, true) ||
                !enumField(c, "target", kTargetType, at + ".target", k.target, true)) {
                return false;
            }
            s.callbacks.push_back(std::move(k));
        }
        json_t* sounds = json_object_get(j, "sounds");
        if (sounds != nullptr && !json_is_array(sounds)) {
            return fail(where + ".sounds", "must be an array");
        }
        for (size_t i = 0; i < json_array_size(sounds); ++i) {
            const std::string at = where + ".sounds[" + std::to_string(i) + "]";
            json_t* c = json_array_get(sounds, i);
            SceneSoundKeyframe k;
            // pitch, pan and gain are optional, and absent ones keep SceneSoundKeyframe's initial
            // values. time and file are required.
            if (!object(c, at, {"time", "file", "pitch", "pan", "gain"}) ||
                !real(c, "time", at + ".time", k.time, true) || !text(c, "file", at + ".file", k.file, true) ||
                !real(c, "pitch", at + ".pitch", k.pitch, false) || !real(c, "pan", at + ".pan", k.pan, false) ||
                !real(c, "gain", at + ".gain", k.gain, false)) {
                return false;
            }
            s.sounds.push_back(std::move(k));
        }
        return true;
    }

    // platform is optional and limited to 0..255. The value is then checked against the type's
    // property item list, not its keyframe list.
    bool property(json_t* j, const std::string& where, SceneProperty& p) {
        if (!object(j, where, {"name", "type", "value", "platform"}) ||
            !text(j, "name", where + ".name", p.name, true) || !propertyType(j, where + ".type", p.type) ||
            !integer(j, "platform", where + ".platform", p.platform, 0, 255)) {
            return false;
        }
        const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(p.type);
        return items(json_object_get(j, "value"), info != nullptr ? info->items : nullptr,
                     info != nullptr ? info->itemCount : 0, p.type, where + ".value", p.value);
    }

    // Shared by "properties" and "extraProperties". The key name goes into each path, as in
    // "root.extraProperties[1]".
    bool properties(json_t* node, const char* key, const std::string& where, std::vector<SceneProperty>& out) {
        json_t* list = json_object_get(node, key);
        if (list != nullptr && !json_is_array(list)) {
            return fail(where + "." + key, "must be an array");
        }
        for (size_t i = 0; i < json_array_size(list); ++i) {
            out.emplace_back();
            if (!property(json_array_get(list, i), where + "." + key + "[" + std::to_string(i) + "]", out.back())) {
                return false;
            }
        }
        return true;
    }

    // type comes from the enclosing track, so the value follows keyframeItems rather than items.
    // easing and easingOption are optional.
    bool keyframe(json_t* j, int type, const std::string& where, SceneKeyframe& k) {
        if (!object(j, where, {"time", "easing", "easingOption", "value"}) ||
            !real(j, "time", where + ".time", k.time, true) ||
            !enumField(j, "easing", kEasingType, where + ".easing", k.easing, false) ||
            !real(j, "easingOption", where + ".easingOption", k.easingOption, false)) {
            return false;
        }
        const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(type);
        return items(json_object_get(j, "value"), info != nullptr ? info->keyframeItems : nullptr,
                     info != nullptr ? info->keyframeItemCount : 0, type, where + ".value", k.value);
    }

    // The track's type must be read before its keyframes, since each keyframe's value is checked
    // against it.
    bool track(json_t* j, const std::string& where, SceneTrack& t) {
        if (!object(j, where, {"name", "type", "keyframes"}) || !text(j, "name", where + ".name", t.name, true) ||
            !propertyType(j, where + ".type", t.type)) {
            return false;
        }
        json_t* keyframes = json_object_get(j, "keyframes");
        if (keyframes != nullptr && !json_is_array(keyframes)) {
            return fail(where + ".keyframes", "must be an array");
        }
        for (size_t i = 0; i < json_array_size(keyframes); ++i) {
            t.keyframes.emplace_back();
            if (!keyframe(json_array_get(keyframes, i), t.type, where + ".keyframes[" + std::to_string(i) + "]",
                          t.keyframes.back())) {
                return false;
            }
        }
        return true;
    }

    // Recurses through children, so the call depth grows with the nesting of the JSON tree. class
    // is required and controller is optional.
    bool node(json_t* j, const std::string& where, SceneNode& n) {
        if (!object(j, where,
                    {"class", "controller", "member", "timelines", "properties", "extraProperties", "children"}) ||
            !text(j, "class", where + ".class", n.className, true) ||
            !text(j, "controller", where + ".controller", n.controller, false)) {
            return false;
        }
        // member is optional, but when it is present both name and target are required.
        if (json_t* member = json_object_get(j, "member")) {
            const std::string at = where + ".member";
            if (!object(member, at, {"name", "target"}) || !text(member, "name", at + ".name", n.memberName, true) ||
                !enumField(member, "target", kTargetType, at + ".target", n.memberTarget, true)) {
                return false;
            }
        }
        json_t* timelines = json_object_get(j, "timelines");
        if (timelines != nullptr && !json_is_array(timelines)) {
            return fail(where + ".timelines", "must be an array");
        }
        // sequenceId is range-checked but not matched against the document's sequence ids.
        for (size_t t = 0; t < json_array_size(timelines); ++t) {
            const std::string at = where + ".timelines[" + std::to_string(t) + "]";
            json_t* timeline = json_array_get(timelines, t);
            n.timelines.emplace_back();
            SceneTimeline& out = n.timelines.back();
            if (!object(timeline, at, {"sequenceId", "tracks"}) ||
                !integer(timeline, "sequenceId", at + ".sequenceId", out.sequenceId, 0,
                         std::numeric_limits<int32_t>::max(), true)) {
                return false;
            }
            json_t* tracks = json_object_get(timeline, "tracks");
            if (tracks != nullptr && !json_is_array(tracks)) {
                return fail(at + ".tracks", "must be an array");
            }
            for (size_t i = 0; i < json_array_size(tracks); ++i) {
                out.tracks.emplace_back();
                if (!track(json_array_get(tracks, i), at + ".tracks[" + std::to_string(i) + "]", out.tracks.back())) {
                    return false;
                }
            }
        }
        // Regular properties are read before extra ones. The first failure in either list stops
        // the node.
        if (!properties(j, "properties", where, n.properties) ||
            !properties(j, "extraProperties", where, n.extraProperties)) {
            return false;
        }
        json_t* children = json_object_get(j, "children");
        if (children != nullptr && !json_is_array(children)) {
            return fail(where + ".children", "must be an array");
        }
        // Children are appended in array order and filled in place, just as sequences are.
        for (size_t i = 0; i < json_array_size(children); ++i) {
            n.children.emplace_back();
            if (!node(json_array_get(children, i), where + ".children[" + std::to_string(i) + "]", n.children.back())) {
                return false;
            }
        }
        return true;
    }

    std::string error_;
};

// ---------------------------------------------------------------- writing

// The shortest decimal that reads back as the same float, as a JSON real.
json_t* jsonFloat(float value) {
    for (const NonFinite& n : kNonFinite) {
        // NaN never equals itself, so the NaN entry is matched with isnan. The infinities are
        // matched by equality.
        if (std::isnan(n.value) ? std::isnan(value) : value == n.value) {
            return json_string(n.name);
        }
    }
    char text[32];
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) {
            break;
        }
    }
    return json_real(std::strtod(text, nullptr));
}

// Writes a name only when an enum is given, the value fits an int, and the enum knows that value.
// Otherwise the number is written, which enumValue also accepts back.
json_t* enumJson(const EnumNames* names, int64_t value) {
    const char* name = names != nullptr && value >= 0 && value <= std::numeric_limits<int>::max()
                           ? names->name(static_cast<int>(value))
                           : nullptr;
    return name != nullptr ? json_string(name) : json_integer(value);
}

// Known types are written by name and unknown ones by number. propertyType reads either form.
json_t* typeJson(int type) {
    const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(type);
    return info != nullptr ? json_string(info->name) : json_integer(type);
}

// Null when the type codes no items.
json_t* itemsJson(const CCBItem* kinds, int count, int type, const std::vector<SceneItem>& values) {
    if (count == 0 || values.size() != static_cast<size_t>(count)) {
        return nullptr;
    }
    json_t* array = json_array();
    for (int i = 0; i < count; ++i) {
        const SceneItem& v = values[static_cast<size_t>(i)];
        json_t* item = nullptr;
        switch (kinds[i]) {
            case CCBItem::UnsignedInteger:
                item = enumJson(enumOfItem(type, i), v.integer);
                break;
            case CCBItem::Integer:
            case CCBItem::Byte:
                item = json_integer(v.integer);
                break;
            case CCBItem::Float:
                item = jsonFloat(v.real);
                break;
            case CCBItem::Bool:
                item = json_boolean(v.integer != 0);
                break;
            case CCBItem::String:
            case CCBItem::CachedString:
                item = json_stringn(v.text.data(), v.text.size());
                break;
        }
        json_array_append_new(array, item);
    }
    if (count == 1) {
        // The single item gets its own reference before the array is released, so it outlives the
        // array. Callers receive a bare value, just as the reader expects when the count is 1.
        json_t* single = json_incref(json_array_get(array, 0));
        json_decref(array);
        return single;
    }
    return array;
}

// Omits the value key when itemsJson gives null. platform is written only when non-zero.
json_t* propertyJson(const SceneProperty& p) {
    json_t* j = json_object();
    json_object_set_new(j, "name", json_stringn(p.name.data(), p.name.size()));
    json_object_set_new(j, "type", typeJson(p.type));
    const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(p.type);
    if (info != nullptr) {
        if (json_t* value = itemsJson(info->items, info->itemCount, p.type, p.value)) {
            json_object_set_new(j, "value", value);
        }
    }
    if (p.platform != 0) {
        json_object_set_new(j, "platform", json_integer(p.platform));
    }
    return j;
}

// controller is always written for script-controlled documents, even when empty. member is written
// when either its name or target is set. Empty timelines, property lists and children are left
// out.
json_t* nodeJson(const SceneNode& n, bool scriptControlled) {
    json_t* j = json_object();
    json_object_set_new(j, "class", json_stringn(n.className.data(), n.className.size()));
    if (scriptControlled || !n.controller.empty()) {
        json_object_set_new(j, "controller", json_stringn(n.controller.data(), n.controller.size()));
    }
    if (n.memberTarget != 0 || !n.memberName.empty()) {
        json_t* member = json_object();
        json_object_set_new(member, "name", json_stringn(n.memberName.data(), n.memberName.size()));
        json_object_set_new(member, "target", enumJson(&kTargetType, n.memberTarget));
        json_object_set_new(j, "member", member);
    }
    if (!n.timelines.empty()) {
        json_t* timelines = json_array();
        for (const SceneTimeline& timeline : n.timelines) {
            json_t* t = json_object();
            json_object_set_new(t, "sequenceId", json_integer(timeline.sequenceId));
            json_t* tracks = json_array();
            for (const SceneTrack& track : timeline.tracks) {
                json_t* tj = json_object();
                json_object_set_new(tj, "name", json_stringn(track.name.data(), track.name.size()));
                json_object_set_new(tj, "type", typeJson(track.type));
                json_t* keyframes = json_array();
                const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(track.type);
                for (const SceneKeyframe& k : track.keyframes) {
                    json_t* kj = json_object();
                    json_object_set_new(kj, "time", jsonFloat(k.time));
                    // easing is always written, by name where one is known.
                    json_object_set_new(kj, "easing", enumJson(&kEasingType, k.easing));
                    // The option is written when the easing uses one, and also whenever it is
                    // non-zero, so such a value is not dropped on easings that ignore it.
                    if (ccbEasingHasOption(k.easing) || k.easingOption != 0.0f) {
                        json_object_set_new(kj, "easingOption", jsonFloat(k.easingOption));
                    }
                    if (info != nullptr) {
                        if (json_t* value =
                                itemsJson(info->keyframeItems, info->keyframeItemCount, track.type, k.value)) {
                            json_object_set_new(kj, "value", value);
                        }
                    }
                    json_array_append_new(keyframes, kj);
                }
                json_object_set_new(tj, "keyframes", keyframes);
                json_array_append_new(tracks, tj);
            }
            json_object_set_new(t, "tracks", tracks);
            json_array_append_new(timelines, t);
        }
        json_object_set_new(j, "timelines", timelines);
    }
    // Captures j by reference and adds the key only for a non-empty list.
    auto list = [&](const char* key, const std::vector<SceneProperty>& properties) {
        if (!properties.empty()) {
            json_t* array = json_array();
            for (const SceneProperty& p : properties) {
                json_array_append_new(array, propertyJson(p));
            }
            json_object_set_new(j, key, array);
        }
    };
    // Properties come before extra properties, the same order the reader uses.
    list("properties", n.properties);
    list("extraProperties", n.extraProperties);
    if (!n.children.empty()) {
        json_t* children = json_array();
        for (const SceneNode& child : n.children) {
            // The document's scriptControlled flag is passed down, so every node in the tree gets
            // the same controller rule.
            json_array_append_new(children, nodeJson(child, scriptControlled));
        }
        json_object_set_new(j, "children", children);
    }
    return j;
}

// version is written only when it differs from kCCBVersion. chainedId and autoPlaySequenceId are
// written only when they are not -1. pitch, pan and gain are always written.
json_t* documentJson(const SceneDocument& d) {
    json_t* j = json_object();
    if (d.version != engine::extension::kCCBVersion) {
        json_object_set_new(j, "version", json_integer(d.version));
    }
    if (d.scriptControlled) {
        json_object_set_new(j, "scriptControlled", json_true());
    }
    if (!d.sequences.empty()) {
        json_t* sequences = json_array();
        for (const SceneSequence& s : d.sequences) {
            json_t* sj = json_object();
            json_object_set_new(sj, "id", json_integer(s.id));
            json_object_set_new(sj, "name", json_stringn(s.name.data(), s.name.size()));
            json_object_set_new(sj, "duration", jsonFloat(s.duration));
            if (s.chainedId != -1) {
                json_object_set_new(sj, "chainedId", json_integer(s.chainedId));
            }
            if (!s.callbacks.empty()) {
                json_t* callbacks = json_array();
                for (const SceneCallbackKeyframe& k : s.callbacks) {
                    json_t* kj = json_object();
                    json_object_set_new(kj, "time", jsonFloat(k.time));
                    json_object_set_new(kj, "selector", json_stringn(k.selector.data(), k.selector.size()));
                    json_object_set_new(kj, "target", enumJson(&kTargetType, k.target));
                    json_array_append_new(callbacks, kj);
                }
                json_object_set_new(sj, "callbacks", callbacks);
            }
            if (!s.sounds.empty()) {
                json_t* sounds = json_array();
                for (const SceneSoundKeyframe& k : s.sounds) {
                    json_t* kj = json_object();
                    json_object_set_new(kj, "time", jsonFloat(k.time));
                    json_object_set_new(kj, "file", json_stringn(k.file.data(), k.file.size()));
                    json_object_set_new(kj, "pitch", jsonFloat(k.pitch));
                    json_object_set_new(kj, "pan", jsonFloat(k.pan));
                    json_object_set_new(kj, "gain", jsonFloat(k.gain));
                    json_array_append_new(sounds, kj);
                }
                json_object_set_new(sj, "sounds", sounds);
            }
            json_array_append_new(sequences, sj);
        }
        json_object_set_new(j, "sequences", sequences);
    }
    if (d.autoPlaySequenceId != -1) {
        json_object_set_new(j, "autoPlaySequenceId", json_integer(d.autoPlaySequenceId));
    }
    json_object_set_new(j, "root", nodeJson(d.root, d.scriptControlled));
    return j;
}

// JSON_ENCODE_ANY is needed because j is a bare scalar. Nine significant digits are enough to
// print any float-valued real exactly. emit also passes keys through here so they get JSON
// escaping.
std::string scalarText(json_t* j) {
    char* text = json_dumps(j, JSON_ENCODE_ANY | JSON_REAL_PRECISION(9));
    std::string out = text != nullptr ? text : "null";
    std::free(text);
    return out;
}

// Strings, numbers, booleans and null count as scalars.
bool isScalar(json_t* j) {
    return !json_is_object(j) && !json_is_array(j);
}

// Scalars, arrays of scalars, and objects whose values are either, fit on one line.
bool isFlat(json_t* j) {
    if (json_is_array(j)) {
        for (size_t i = 0; i < json_array_size(j); ++i) {
            if (!isScalar(json_array_get(j, i))) {
                return false;
            }
        }
        return true;
    }
    if (json_is_object(j)) {
        const char* key;
        json_t* value;
        json_object_foreach(j, key, value) {
            if (!isScalar(value) && !(json_is_array(value) && isFlat(value))) {
                return false;
            }
        }
    }
    return true;
}

// Each level indents two more spaces than its parent. A flat container is written on one line,
// with its items joined by ", ". An empty object prints as "{}", and an empty array is written as
// "[]" straight away.
void emit(json_t* j, int indent, std::string& out) {
    const bool flat = isFlat(j);
    const std::string pad(static_cast<size_t>(indent + 2), ' ');
    const std::string close(static_cast<size_t>(indent), ' ');
    if (isScalar(j)) {
        out += scalarText(j);
    } else if (json_is_array(j)) {
        if (json_array_size(j) == 0) {
            out += "[]";
            return;
        }
        out += flat ? "[" : "[\n";
        for (size_t i = 0; i < json_array_size(j); ++i) {
            if (!flat) {
                out += pad;
            }
            emit(json_array_get(j, i), indent + 2, out);
            if (i + 1 < json_array_size(j)) {
                out += flat ? ", " : ",\n";
            }
        }
        out += flat ? "]" : "\n" + close + "]";
    } else {
        out += flat ? "{" : "{\n";
        const char* key;
        json_t* value;
        // Counts down the members so a comma goes after every member except the last.
        size_t remaining = json_object_size(j);
        json_object_foreach(j, key, value) {
            json_t* keyJson = json_string(key);
            if (!flat) {
                out += pad;
            }
            out += scalarText(keyJson) + ": ";
            json_decref(keyJson);
            emit(value, indent + 2, out);
            if (--remaining > 0) {
                out += flat ? ", " : ",\n";
            }
        }
        out += flat ? "}" : "\n" + close + "}";
    }
}

}  // namespace

bool SceneJson::parse(const std::string& text, SceneDocument& document, std::string& error) {
    json_error_t jsonError;
    JsonPtr root(json_loadb(text.data(), text.size(), JSON_ALLOW_NUL, &jsonError));
    if (!root) {
        error = "line " + std::to_string(jsonError.line) + ", column " + std::to_string(jsonError.column) + ": " +
                jsonError.text;
        return false;
    }
    // The reset makes keys absent from the JSON take SceneDocument's defaults rather than
    // leftovers from the caller. After a failure the document may be partly filled.
    document = SceneDocument();
    Reader reader;
    if (!reader.document(root.get(), document)) {
        error = reader.error();
        return false;
    }
    return true;
}

// emit writes no final newline, so one is added here to end the text.
std::string SceneJson::format(const SceneDocument& document) {
    JsonPtr root(documentJson(document));
    std::string out;
    emit(root.get(), 0, out);
    out += "\n";
    return out;
}
