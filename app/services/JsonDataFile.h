// The small JSON files of the data folder that a simulated service reads at start and replaces
// whole at every change (the store's kept transactions, the scheduled notifications): one way to
// read them that survives killed writes, damage and odd files, and one way to write them.
#pragma once

#include <jansson.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Recovers what it can from the text of a damaged file, in the file's own layout: a new object,
// or null when nothing can be recovered.
using JsonSalvage = std::function<json_t*(const std::string& text)>;

// Reads a service's file (`owner` names the service in log lines); a new reference, or null when
// there is no file yet. The temporary files of killed writes are removed first. A file that is not
// a JSON object, or not a regular file (a FIFO is refused at once), is logged and kept beside it
// as a numbered damaged copy; `salvage` then recovers what it can from its text, and what it
// recovered replaces the file at once, so that it outlives the next stop.
json_t* loadJsonDataFile(const std::string& path, const char* owner, const JsonSalvage& salvage);

// Replaces the file with the object, indented, atomically; false (logged) when it cannot be
// written, the old file then unchanged.
bool saveJsonDataFile(const std::string& path, const char* owner, json_t* root);

// A salvage for the layout both services write, {"<number>": n, "<list>": [{"<itemKey>": ...}, ...]}
// with the number first: the number when it can still be read (a file cut short keeps it), and
// every item that still parses whole, in order. A number the parser refuses for its size (an
// integer past 64 bits, a real past the double range), as the number or anywhere in an item, is
// read as a string of its own text: the item is kept, and its reader sees that it is no number.
// A new object.
json_t* salvageJsonList(const std::string& text, const char* number, const char* list, const char* itemKey);

}  // namespace engine
