// The real game program with the shell's stand-in application object in place of the game's: the
// shell's own end-to-end scripts check the program (launch, touch points, device sizes) on a scene
// that logs what reaches it.
#include "GameProgram.h"
#include "StandInDelegate.h"

#include <memory>

int main(int argc, char** argv) {
    return engine::GameProgram::main(argc, argv, [] {
        return std::unique_ptr<engine::CCApplication>(std::make_unique<engine::StandInDelegate>());
    });
}
