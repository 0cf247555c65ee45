// Finds what the scene-file reader would refuse or silently drop in a document: classes without
// a loader, property names or types a class's loader does not handle, members and callbacks that
// bind nothing, animated properties without a base value, unknown sequence ids and easings.
#pragma once

#include "LoaderPropertyTable.h"
#include "SceneDocument.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct LintFinding {
    std::string where;    // JSON path of the item ("root.children[0].properties[2]")
    std::string message;  // what the reader does with it
};

class SceneLint {
public:
    static std::vector<LintFinding> check(const SceneDocument& document, const LoaderPropertyTable& table);

    // Reads a scene file or a JSON description; false (with the reason in error) when it cannot.
    using Loader = std::function<bool(const std::string& path, SceneDocument& document, std::string& error)>;

    // Follows the files that the document at `path` nests (the "ccbFile" of each placeholder,
    // looked for beside it as a scene file, else as a JSON description of the same name) and
    // reports a nesting that comes back to a file already on its way, or that is deeper than the
    // reader reads: the reader refuses both and leaves the placeholder empty. Nested files that
    // are not there are left to the build that makes them.
    static std::vector<LintFinding> checkNesting(const std::string& path, const SceneDocument& document,
                                                 const Loader& load);
};

// The most files the reader reads nested inside one another, the outermost counted.
constexpr size_t kSceneMaxNestedFiles = 16;
