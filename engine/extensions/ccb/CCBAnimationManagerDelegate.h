// What a timeline manager tells the object that watches it: the end of each sequence it plays.
#pragma once

namespace engine::extension {

class CCBAnimationManagerDelegate {
public:
    // Called once each time a sequence has played to its end (before its chained sequence
    // starts), with the sequence's name.
    virtual void completedAnimationSequenceNamed(const char* name) = 0;

protected:
    // Never deleted through this interface: the object that implements it owns itself.
    ~CCBAnimationManagerDelegate() = default;
};

}  // namespace engine::extension
