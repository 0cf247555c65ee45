// A buffer load request.
#include "CDBufferLoadRequest.h"

namespace audio {

bool CDBufferLoadRequest::init(int soundId, const std::string& filePath) {
    soundId_ = soundId;
    filePath_ = filePath;
    return true;
}

}  // namespace audio
