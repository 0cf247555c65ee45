// Writes scene files for tests through the format's own encoder: the test spells out the items of
// the file in order, and the builder collects the names into the string cache and puts the header
// and the cache in front.
#pragma once

#include "CCBPropertyTypes.h"

#include <map>
#include <string>
#include <vector>

namespace engine::extension::test {

class SceneFileBuilder {
public:
    explicit SceneFileBuilder(int version = kCCBVersion, bool scriptControlled = false)
        : version_(version), scriptControlled_(scriptControlled) {}

    // Primitive items, in file order.
    SceneFileBuilder& u(uint32_t value) {
        body_.writeUnsignedInt(value);
        return *this;
    }
    SceneFileBuilder& i(int32_t value) {
        body_.writeInt(value);
        return *this;
    }
    SceneFileBuilder& f(float value) {
        body_.writeFloat(value);
        return *this;
    }
    SceneFileBuilder& b(bool value) {
        body_.writeBool(value);
        return *this;
    }
    SceneFileBuilder& byte(unsigned char value) {
        body_.writeByte(value);
        return *this;
    }
    // A cached string: its index in the cache, which is built as names first appear.
    SceneFileBuilder& s(const std::string& text) {
        auto it = indices_.find(text);
        if (it == indices_.end()) {
            it = indices_.emplace(text, static_cast<uint32_t>(cache_.size())).first;
            cache_.push_back(text);
        }
        body_.writeUnsignedInt(it->second);
        return *this;
    }

    // No sequences and no auto-play sequence.
    SceneFileBuilder& noSequences() { return u(0).i(-1); }
    // The head of a node record: class, (controller), member assignment type and (name).
    SceneFileBuilder& node(const std::string& className, CCBTargetType memberType = CCBTargetType::None,
                           const std::string& memberName = "", const std::string& controller = "") {
        s(className);
        if (scriptControlled_) s(controller);
        u(static_cast<uint32_t>(memberType));
        if (memberType != CCBTargetType::None) s(memberName);
        return *this;
    }
    SceneFileBuilder& noTimelines() { return u(0); }
    SceneFileBuilder& props(uint32_t regular, uint32_t extra = 0) { return u(regular).u(extra); }
    // The head of a property record; its value follows.
    SceneFileBuilder& prop(CCBPropertyType type, const std::string& name, unsigned char platform = 0) {
        return u(static_cast<uint32_t>(type)).s(name).byte(platform);
    }
    SceneFileBuilder& children(uint32_t count) { return u(count); }

    // Header, string cache, then everything written so far.
    std::vector<unsigned char> bytes() const {
        CCBPrimitiveWriter out;
        out.writeMagic();
        out.writeUnsignedInt(static_cast<uint32_t>(version_));
        out.writeBool(scriptControlled_);
        out.writeUnsignedInt(static_cast<uint32_t>(cache_.size()));
        for (const std::string& text : cache_) {
            out.writeUTF8(text);
        }
        std::vector<unsigned char> file = out.take();
        file.insert(file.end(), body_.bytes().begin(), body_.bytes().end());
        return file;
    }

private:
    int version_;
    bool scriptControlled_;
    CCBPrimitiveWriter body_;
    std::vector<std::string> cache_;
    std::map<std::string, uint32_t> indices_;
};

}  // namespace engine::extension::test
