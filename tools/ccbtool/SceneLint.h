// Finds what the scene-file reader would refuse or silently drop in a document: classes without
// a loader, property names or types a class's loader does not handle, members and callbacks that
// bind nothing, animated properties without a base value, unknown sequence ids and easings.
#pragma once

#include "LoaderPropertyTable.h"
#include "SceneDocument.h"

#include <string>
#include <vector>

struct LintFinding {
    std::string where;    // JSON path of the item ("root.children[0].properties[2]")
    std::string message;  // what the reader does with it
};

class SceneLint {
public:
    static std::vector<LintFinding> check(const SceneDocument& document, const LoaderPropertyTable& table);
};
