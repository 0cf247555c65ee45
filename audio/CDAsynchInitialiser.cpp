// The background start of the audio manager.
#include "CDAsynchInitialiser.h"

#include "CDAudioManager.h"

namespace audio {

void CDAsynchInitialiser::main() {
    CDAudioManager::sharedManager();
}

}  // namespace audio
