// The game program's scripts: parsed whole, then every command's own line parsed again alone,
// which must give the same command (a line means the same thing wherever it stands).
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "GameScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::GameScript script;
    if (!script.parse(text)) {
        if (script.error().empty()) {
            std::abort();  // a refusal always says which line and why
        }
        return 0;
    }
    script.takesScreenshots();
    for (const engine::ScriptCommand& command : script.commands()) {
        engine::GameScript alone;
        if (!alone.parse(command.source) || alone.commands().size() != 1) {
            std::abort();
        }
        const engine::ScriptCommand& again = alone.commands().front();
        if (again.kind != command.kind || again.count != command.count || again.word != command.word ||
            again.text != command.text) {
            std::abort();
        }
    }
    // The same text read from a file goes through the same reader.
    engine::GameScript fromFile;
    if (!fromFile.load(engine::fuzz::writeInput("run.script", data, size)) ||
        fromFile.commands().size() != script.commands().size()) {
        std::abort();
    }
    return 0;
}
