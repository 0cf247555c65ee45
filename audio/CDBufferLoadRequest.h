// One file to load into one buffer id, for the asynchronous loader.
#pragma once

#include <string>

#include "CCObject.h"

namespace audio {

class CDBufferLoadRequest : public engine::CCObject {
public:
    CDBufferLoadRequest() = default;
    bool init(int soundId, const std::string& filePath);

    const std::string& filePath() const { return filePath_; }
    int soundId() const { return soundId_; }

private:
    std::string filePath_;
    int soundId_ = -1;
};

}  // namespace audio
