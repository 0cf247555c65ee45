// The game program's entry point: its options, the run and the exit status are the program's
// (GameProgram); this file only names the game's application object, AppDelegate.
#include "GameProgram.h"
#include "app/AppDelegate.h"

#include <memory>

namespace {

// The game's application object; it registers itself as the shared application.
std::unique_ptr<engine::CCApplication> createApplicationDelegate() {
    return AppDelegate::createApplication();
}

}  // namespace

int main(int argc, char** argv) {
    return engine::GameProgram::main(argc, argv, &createApplicationDelegate);
}
