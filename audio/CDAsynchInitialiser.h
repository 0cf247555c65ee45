// Makes the shared audio manager on a background thread.
#pragma once

#include "CCObject.h"

namespace audio {

class CDAsynchInitialiser : public engine::CCObject {
public:
    // Runs on the operation's thread; the manager takes the mode stored by configure.
    void main();
};

}  // namespace audio
