// The decoder stops at the first fault: a count or index that runs past the data cannot be
// trusted for anything after it.
#include "SceneFileParser.h"

#include "CCBPropertyTypes.h"

#include <cstdint>

using engine::extension::ccbEasingHasOption;
using engine::extension::CCBItem;
using engine::extension::CCBPrimitiveReader;
using engine::extension::CCBPropertyTypeInfo;
using engine::extension::ccbPropertyTypeInfo;

namespace {

// Deeper trees than this are taken as corrupt rather than risk the stack.
constexpr int kMaxDepth = 512;

// Reads in file order: the header, the string cache, the sequences, the auto-play id, then the
// node tree. decode() fills cache_ and scriptControlled_, which every later cached() and node()
// call depends on, so it must run first.
class Decoder {
public:
    Decoder(const unsigned char* bytes, size_t size) : in_(bytes, size) {}

    bool decode(SceneDocument& d) {
        if (!in_.readMagic()) {
            return fail("the file does not start with \"ibcc\"");
        }
        // The version is read but not checked; every version is laid out as version 5 here.
        d.version = static_cast<int>(in_.readUnsignedInt());
        d.scriptControlled = in_.readBool();
        // Kept because node() must know whether each node carries a controller string.
        scriptControlled_ = d.scriptControlled;
        const uint32_t strings = in_.readUnsignedInt();
        // The loop stops at the first failed read, so a huge count in a truncated file does not
        // run on. cache_ has to be complete before any index into it is resolved.
        for (uint32_t i = 0; i < strings && !in_.failed(); ++i) {
            cache_.push_back(in_.readUTF8());
        }
        if (!ok("the string cache")) {
            return false;
        }
        const uint32_t sequences = in_.readUnsignedInt();
        // ok() is checked before each sequence, so a count that runs past the data stops at the
        // end of the data rather than appending empty sequences.
        for (uint32_t i = 0; i < sequences && ok("a sequence"); ++i) {
            d.sequences.emplace_back();
            if (!sequence(d.sequences.back())) {
                return false;
            }
        }
        d.autoPlaySequenceId = in_.readInt(true);
        // The sequences are checked first, so a truncation in the auto-play id is reported as such
        // before the tree is read.
        return ok("the sequences") && node(d.root, 0);
    }

    const std::string& error() const { return error_; }

private:
    // Only the first fault is kept; later calls return false without overwriting it. The message
    // gives the reader's offset, e.g. "string-cache index 3 of a cache of 3 (at byte 120)".
    bool fail(const std::string& what) {
        if (error_.empty()) {
            error_ = what + " (at byte " + std::to_string(in_.currentByte()) + ")";
        }
        return false;
    }

    // Returns true while the reader has not failed, and otherwise records "the file ends inside
    // <what>". It serves as a loop condition, so it also ends count loops.
    bool ok(const char* what) { return !in_.failed() || fail(std::string("the file ends inside ") + what); }

    // Valid indices are 0 to size-1: with three cached strings, index 3 fails here.
    bool cached(std::string& text) {
        const uint32_t index = in_.readUnsignedInt();
        if (in_.failed()) {
            return ok("a cached string");
        }
        if (index >= cache_.size()) {
            return fail("string-cache index " + std::to_string(index) + " of a cache of " +
                        std::to_string(cache_.size()));
        }
        text = cache_[index];
        return true;
    }

    // kinds and count come from the type table for the value's place. String and CachedString are
    // both read as cache indices, and a bad index stops decoding at once. Other short reads are
    // caught by the single ok() at the end.
    bool items(const CCBItem* kinds, int count, std::vector<SceneItem>& values) {
        for (int i = 0; i < count; ++i) {
            SceneItem v;
            switch (kinds[i]) {
                case CCBItem::UnsignedInteger:
                    v.integer = in_.readUnsignedInt();
                    break;
                case CCBItem::Integer:
                    v.integer = in_.readInt(true);
                    break;
                case CCBItem::Float:
                    v.real = in_.readFloat();
                    break;
                case CCBItem::Bool:
                    v.integer = in_.readBool() ? 1 : 0;
                    break;
                case CCBItem::Byte:
                    v.integer = in_.readByte();
                    break;
                case CCBItem::String:
                case CCBItem::CachedString:
                    if (!cached(v.text)) {
                        return false;
                    }
                    break;
            }
            values.push_back(std::move(v));
        }
        return ok("a value");
    }

    // The field order must match Encoder::sequence exactly, since nothing in the data marks where
    // fields start.
    bool sequence(SceneSequence& s) {
        s.duration = in_.readFloat();
        if (!cached(s.name)) {
            return false;
        }
        s.id = static_cast<int>(in_.readUnsignedInt());
        s.chainedId = in_.readInt(true);
        const uint32_t callbacks = in_.readUnsignedInt();
        for (uint32_t i = 0; i < callbacks && ok("a callback keyframe"); ++i) {
            SceneCallbackKeyframe k;
            k.time = in_.readFloat();
            if (!cached(k.selector)) {
                return false;
            }
            k.target = static_cast<int>(in_.readUnsignedInt());
            s.callbacks.push_back(std::move(k));
        }
        const uint32_t sounds = in_.readUnsignedInt();
        for (uint32_t i = 0; i < sounds && ok("a sound keyframe"); ++i) {
            SceneSoundKeyframe k;
            k.time = in_.readFloat();
            if (!cached(k.file)) {
                return false;
            }
            k.pitch = in_.readFloat();
            k.pan = in_.readFloat();
            k.gain = in_.readFloat();
            s.sounds.push_back(std::move(k));
        }
        return ok("a sequence");
    }

    bool property(SceneProperty& p) {
        // The type comes before the name here, while tracks have the name first; both orders match
        // the writer.
        p.type = static_cast<int>(in_.readUnsignedInt());
        if (!cached(p.name)) {
            return false;
        }
        p.platform = in_.readByte();
        const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(p.type);
        // A type missing from the table has no value read, so decoding carries on with the next
        // property.
        return info == nullptr ? ok("a property") : items(info->items, info->itemCount, p.value);
    }

    bool track(SceneTrack& t) {
        if (!cached(t.name)) {
            return false;
        }
        t.type = static_cast<int>(in_.readUnsignedInt());
        // info may be null. Then keyframes still read their time and easing but get no value.
        const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(t.type);
        const uint32_t keyframes = in_.readUnsignedInt();
        for (uint32_t i = 0; i < keyframes && ok("a keyframe"); ++i) {
            SceneKeyframe k;
            k.time = in_.readFloat();
            k.easing = static_cast<int>(in_.readUnsignedInt());
            if (ccbEasingHasOption(k.easing)) {
                k.easingOption = in_.readFloat();
            }
            if (info != nullptr && !items(info->keyframeItems, info->keyframeItemCount, k.value)) {
                return false;
            }
            t.keyframes.push_back(std::move(k));
        }
        return ok("a track");
    }

    bool node(SceneNode& n, int depth) {
        // The root is depth 0, so up to 513 nested levels are accepted.
        if (depth > kMaxDepth) {
            return fail("nodes nested deeper than " + std::to_string(kMaxDepth));
        }
        if (!cached(n.className) || (scriptControlled_ && !cached(n.controller))) {
            return false;
        }
        n.memberTarget = static_cast<int>(in_.readUnsignedInt());
        // A member name follows only a non-zero member target.
        if (n.memberTarget != 0 && !cached(n.memberName)) {
            return false;
        }
        const uint32_t timelines = in_.readUnsignedInt();
        for (uint32_t t = 0; t < timelines && ok("a timeline"); ++t) {
            SceneTimeline timeline;
            timeline.sequenceId = static_cast<int>(in_.readUnsignedInt());
            const uint32_t tracks = in_.readUnsignedInt();
            for (uint32_t i = 0; i < tracks && ok("a timeline"); ++i) {
                timeline.tracks.emplace_back();
                if (!track(timeline.tracks.back())) {
                    return false;
                }
            }
            n.timelines.push_back(std::move(timeline));
        }
        const uint32_t regular = in_.readUnsignedInt();
        const uint32_t extra = in_.readUnsignedInt();
        // The sum is taken in 64 bits so two counts near 2^32 cannot wrap. With regular=2 and
        // extra=1, i=0 and 1 go to properties and i=2 goes to extraProperties.
        for (uint64_t i = 0; i < static_cast<uint64_t>(regular) + extra && ok("a property"); ++i) {
            std::vector<SceneProperty>& list = i < regular ? n.properties : n.extraProperties;
            list.emplace_back();
            if (!property(list.back())) {
                return false;
            }
        }
        const uint32_t children = in_.readUnsignedInt();
        for (uint32_t i = 0; i < children && ok("a node"); ++i) {
            n.children.emplace_back();
            if (!node(n.children.back(), depth + 1)) {
                return false;
            }
        }
        return ok("a node");
    }

    CCBPrimitiveReader in_;
    std::vector<std::string> cache_;
    bool scriptControlled_ = false;
    std::string error_;
};

}  // namespace

bool SceneFileParser::parse(const unsigned char* bytes, size_t size, SceneDocument& document, std::string& error) {
    Decoder decoder(bytes, size);
    // The document is reset first, so none of the caller's old content mixes in. On failure it
    // keeps what was decoded up to the fault.
    document = SceneDocument();
    if (!decoder.decode(document)) {
        error = decoder.error();
        return false;
    }
    return true;
}
