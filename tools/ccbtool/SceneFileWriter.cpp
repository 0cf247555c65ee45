// Every text that names something goes into one string cache, in order of first use, and the
// body refers to it by index; so the body is coded first and the cache written in front of it.
#include "SceneFileWriter.h"

#include "CCBPropertyTypes.h"

#include <cstdint>
#include <limits>
#include <map>

using engine::extension::ccbEasingHasOption;
using engine::extension::CCBItem;
using engine::extension::CCBPrimitiveWriter;
using engine::extension::CCBPropertyTypeInfo;
using engine::extension::ccbPropertyTypeInfo;

namespace {

// encode() codes the body into body_, assigning cache indices as texts appear. file() then writes
// the header and cache in front of it, so encode() must run first. A fault does not stop encoding;
// only the first message is kept.
class Encoder {
public:
    bool encode(const SceneDocument& document) {
        document_ = &document;
        // Encoding goes on after this, so the first fault anywhere decides the message and write()
        // returns false.
        if (document.version < 0) {
            fail("version", std::to_string(document.version) + " does not fit an unsigned Integer");
        }
        body_.writeUnsignedInt(static_cast<uint32_t>(document.sequences.size()));
        for (size_t i = 0; i < document.sequences.size(); ++i) {
            sequence(document.sequences[i], "sequences[" + std::to_string(i) + "]");
        }
        // No path is passed, so a failure here gives a message that starts with ": ".
        signedInt(document.autoPlaySequenceId);
        node(document.root, "root");
        return error_.empty();
    }

    // The layout is magic, version, script flag, cache size, the cached texts, then the body.
    // write() calls this only when encode() succeeded.
    std::vector<unsigned char> file() {
        CCBPrimitiveWriter head;
        head.writeMagic();
        head.writeUnsignedInt(static_cast<uint32_t>(document_->version));
        head.writeBool(document_->scriptControlled);
        head.writeUnsignedInt(static_cast<uint32_t>(cache_.size()));
        for (const std::string& text : cache_) {
            head.writeUTF8(text);
        }
        std::vector<unsigned char> bytes = head.take();
        const std::vector<unsigned char>& body = body_.bytes();
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }

    const std::string& error() const { return error_; }

private:
    // where is a path into the document, e.g. "root.children[0].properties[2].value[1]", and only
    // the first fault is kept.
    void fail(const std::string& where, const std::string& what) {
        if (error_.empty()) {
            error_ = where + ": " + what;
        }
    }

    // The accepted range is 0 to 4294967295. An out-of-range value writes nothing; write() then
    // fails, so the misaligned body is never returned.
    void unsignedInt(int64_t value, const std::string& where) {
        if (value < 0 || value > std::numeric_limits<uint32_t>::max()) {
            fail(where, std::to_string(value) + " does not fit an unsigned Integer");
            return;
        }
        body_.writeUnsignedInt(static_cast<uint32_t>(value));
    }

    // The accepted range is -2147483648 to 2147483647, and an out-of-range value writes nothing.
    void signedInt(int64_t value, const std::string& where = "") {
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
            fail(where, std::to_string(value) + " does not fit a signed Integer");
            return;
        }
        body_.writeInt(static_cast<int32_t>(value));
    }

    void cached(const std::string& text, const std::string& where) {
        // The length check comes before the lookup, so an over-long text gets no index and writes
        // nothing.
        if (text.size() > std::numeric_limits<uint16_t>::max()) {
            fail(where, "a text of " + std::to_string(text.size()) + " bytes is longer than the 65,535 a String holds");
            return;
        }
        // Equal texts share one index, given in order of first use: names "a", "b", "a" are
        // written as 0, 1, 0.
        auto found = index_.find(text);
        uint32_t index;
        if (found != index_.end()) {
            index = found->second;
        } else {
            index = static_cast<uint32_t>(cache_.size());
            cache_.push_back(text);
            index_.emplace(text, index);
        }
        body_.writeUnsignedInt(index);
    }

    void items(const CCBItem* kinds, int count, const std::vector<SceneItem>& values, const std::string& where) {
        // A wrong item count fails before anything is written for this value.
        if (values.size() != static_cast<size_t>(count)) {
            fail(where,
                 "holds " + std::to_string(values.size()) + " items where its type codes " + std::to_string(count));
            return;
        }
        for (int i = 0; i < count; ++i) {
            const SceneItem& v = values[static_cast<size_t>(i)];
            const std::string at = where + "[" + std::to_string(i) + "]";
            switch (kinds[i]) {
                case CCBItem::UnsignedInteger:
                    unsignedInt(v.integer, at);
                    break;
                case CCBItem::Integer:
                    signedInt(v.integer, at);
                    break;
                case CCBItem::Float:
                    body_.writeFloat(v.real);
                    break;
                case CCBItem::Bool:
                    body_.writeBool(v.integer != 0);
                    break;
                case CCBItem::Byte:
                    // The low byte is still written so encoding can go on; the recorded fault
                    // keeps write() from returning the bytes.
                    if (v.integer < 0 || v.integer > 255) {
                        fail(at, std::to_string(v.integer) + " does not fit a Byte");
                    }
                    body_.writeByte(static_cast<unsigned char>(v.integer));
                    break;
                case CCBItem::String:
                case CCBItem::CachedString:
                    cached(v.text, at);
                    break;
            }
        }
    }

    // The field order must match Decoder::sequence.
    void sequence(const SceneSequence& s, const std::string& where) {
        body_.writeFloat(s.duration);
        cached(s.name, where + ".name");
        unsignedInt(s.id, where + ".id");
        signedInt(s.chainedId, where + ".chainedId");
        body_.writeUnsignedInt(static_cast<uint32_t>(s.callbacks.size()));
        for (size_t i = 0; i < s.callbacks.size(); ++i) {
            const SceneCallbackKeyframe& k = s.callbacks[i];
            const std::string at = where + ".callbacks[" + std::to_string(i) + "]";
            body_.writeFloat(k.time);
            cached(k.selector, at + ".selector");
            unsignedInt(k.target, at + ".target");
        }
        body_.writeUnsignedInt(static_cast<uint32_t>(s.sounds.size()));
        for (size_t i = 0; i < s.sounds.size(); ++i) {
            const SceneSoundKeyframe& k = s.sounds[i];
            body_.writeFloat(k.time);
            cached(k.file, where + ".sounds[" + std::to_string(i) + "].file");
            body_.writeFloat(k.pitch);
            body_.writeFloat(k.pan);
            body_.writeFloat(k.gain);
        }
    }

    void keyframe(const SceneKeyframe& k, int type, const std::string& where) {
        body_.writeFloat(k.time);
        unsignedInt(k.easing, where + ".easing");
        // The option is written only for easings the reader reads it for, so both sides stay
        // aligned.
        if (ccbEasingHasOption(k.easing)) {
            body_.writeFloat(k.easingOption);
        }
        const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(type);
        if (info != nullptr) {
            items(info->keyframeItems, info->keyframeItemCount, k.value, where + ".value");
        } else if (!k.value.empty()) {
            fail(where + ".value", "type " + std::to_string(type) + " has no keyframe value");
        }
    }

    void property(const SceneProperty& p, const std::string& where) {
        unsignedInt(p.type, where + ".type");
        cached(p.name, where + ".name");
        // Out-of-range platforms are reported, but the low byte is still written so encoding
        // continues.
        if (p.platform < 0 || p.platform > 255) {
            fail(where + ".platform", std::to_string(p.platform) + " does not fit a Byte");
        }
        body_.writeByte(static_cast<unsigned char>(p.platform));
        const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(p.type);
        if (info != nullptr) {
            items(info->items, info->itemCount, p.value, where + ".value");
        } else if (!p.value.empty()) {
            // A type without a known coding is written bare, the way the reader skips it.
            fail(where + ".value", "type " + std::to_string(p.type) + " has no value coding");
        }
    }

    void node(const SceneNode& n, const std::string& where) {
        cached(n.className, where + ".class");
        // This must match the header's flag, which the reader uses to decide whether a controller
        // index follows.
        if (document_->scriptControlled) {
            cached(n.controller, where + ".controller");
        }
        unsignedInt(n.memberTarget, where + ".member.target");
        // A member target of 0 carries no name, matching the reader.
        if (n.memberTarget != 0) {
            cached(n.memberName, where + ".member.name");
        }
        body_.writeUnsignedInt(static_cast<uint32_t>(n.timelines.size()));
        for (size_t t = 0; t < n.timelines.size(); ++t) {
            const SceneTimeline& timeline = n.timelines[t];
            const std::string at = where + ".timelines[" + std::to_string(t) + "]";
            unsignedInt(timeline.sequenceId, at + ".sequenceId");
            body_.writeUnsignedInt(static_cast<uint32_t>(timeline.tracks.size()));
            for (size_t i = 0; i < timeline.tracks.size(); ++i) {
                const SceneTrack& track = timeline.tracks[i];
                const std::string trackAt = at + ".tracks[" + std::to_string(i) + "]";
                cached(track.name, trackAt + ".name");
                unsignedInt(track.type, trackAt + ".type");
                body_.writeUnsignedInt(static_cast<uint32_t>(track.keyframes.size()));
                for (size_t k = 0; k < track.keyframes.size(); ++k) {
                    keyframe(track.keyframes[k], track.type, trackAt + ".keyframes[" + std::to_string(k) + "]");
                }
            }
        }
        // Both counts go before any property. The reader puts the first `regular` entries into
        // properties and the rest into extraProperties.
        body_.writeUnsignedInt(static_cast<uint32_t>(n.properties.size()));
        body_.writeUnsignedInt(static_cast<uint32_t>(n.extraProperties.size()));
        for (size_t i = 0; i < n.properties.size(); ++i) {
            property(n.properties[i], where + ".properties[" + std::to_string(i) + "]");
        }
        for (size_t i = 0; i < n.extraProperties.size(); ++i) {
            property(n.extraProperties[i], where + ".extraProperties[" + std::to_string(i) + "]");
        }
        body_.writeUnsignedInt(static_cast<uint32_t>(n.children.size()));
        for (size_t i = 0; i < n.children.size(); ++i) {
            node(n.children[i], where + ".children[" + std::to_string(i) + "]");
        }
    }

    // Read again by file() and node(), so the caller's document must outlive the encoder's use.
    const SceneDocument* document_ = nullptr;  // weak: the caller's
    CCBPrimitiveWriter body_;
    std::vector<std::string> cache_;
    std::map<std::string, uint32_t> index_;
    std::string error_;
};

}  // namespace

bool SceneFileWriter::write(const SceneDocument& document, std::vector<unsigned char>& out, std::string& error) {
    Encoder encoder;
    if (!encoder.encode(document)) {
        error = encoder.error();
        return false;
    }
    // out is assigned only on success, so on failure the caller's buffer is left as it was.
    out = encoder.file();
    return true;
}
