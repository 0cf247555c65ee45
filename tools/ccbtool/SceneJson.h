// The readable form of a scene document: JSON in the schema of tools/README.md. Property and
// keyframe values are written item by item as the shared property-type table codes them.
#pragma once

#include "SceneDocument.h"

#include <string>

class SceneJson {
public:
    // False, with `error` naming the JSON path ("root.children[1].properties[0].value"), for
    // text that is not JSON or does not follow the schema. Meaning is not judged here: a value
    // the reader would drop is the lint mode's business.
    static bool parse(const std::string& text, SceneDocument& document, std::string& error);

    // The document in the schema's canonical form: every default left out, names for known
    // enum values, the shortest decimal that gives back each float. Ends with a newline.
    static std::string format(const SceneDocument& document);
};
