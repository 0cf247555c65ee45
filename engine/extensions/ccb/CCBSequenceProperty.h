// One track of a sequence: the keyframes of one node property (or of the callback or sound
// channel), in time order.
#pragma once

#include "CCObject.h"

#include <string>

namespace engine {
class CCArray;
}

namespace engine::extension {

class CCBSequenceProperty : public CCObject {
public:
    // Empty name, type 0 and an empty keyframe list; owned by the caller (not autoreleased).
    CCBSequenceProperty();
    ~CCBSequenceProperty() override;

    // Makes the empty keyframe list; the constructor calls it. Always true.
    virtual bool init();

    // The node property the track animates ("position", "rotation", ...) or the channel's name.
    const char* getName() const { return m_sName.c_str(); }
    void setName(const char* pName) { m_sName = pName != nullptr ? pName : ""; }

    // The CCBPropertyType of the values the keyframes hold.
    int getType() const { return m_nType; }
    void setType(int nType) { m_nType = nType; }

    // CCBKeyframe objects in file order; the track owns the list and adds to it in place.
    CCArray* getKeyframes() const { return m_pKeyframes; }

private:
    std::string m_sName;
    int m_nType;
    CCArray* m_pKeyframes;  // retained
};

}  // namespace engine::extension
