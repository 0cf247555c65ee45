// The journal of calls to the simulated platform services: one JSON object per line,
// {"seq": n, "service": "...", "call": "...", "args": {...}}, appended as each call happens, so
// tests and end-to-end runs can check what the game asked of the platform. Bounded in size: see
// setSizeLimit.
#pragma once

#include <jansson.h>

#include <cstddef>
#include <string>
#include <vector>

namespace engine::host {

class ServicesJournal {
public:
    // The journal file: the setting made with setPath, else the environment variable
    // ENGINE_SERVICES_JOURNAL, else "services-journal.jsonl" in the data folder that the run
    // declared (HostFiles.h: the game, which locks it). Empty when there is none of these: a program
    // that holds no data folder keeps no journal unless it is given one, and its calls are not
    // recorded. A journal in the data folder the run holds is appended to, moved aside and trimmed
    // through the folder's descriptor, as the data files are written: it stays in that folder
    // whatever comes to be at its name.
    static std::string path();
    // An empty path goes back to the environment variable or the default.
    // `origin` names what gave the path (the program's option), for the warning when it cannot be
    // written.
    static void setPath(const std::string& path, const std::string& origin = std::string());

    // A journal that reaches its size limit is moved aside to "<path>.1" (replacing the one there)
    // and a new one begins, so the journal never takes much more than twice the limit on disk.
    static constexpr size_t kDefaultSizeLimit = size_t{4} << 20;
    // 0 restores the default.
    static void setSizeLimit(size_t bytes);

    // A journal is appended to only when it is a regular file of its own: a symbolic link in its
    // place is not followed, and a FIFO, a folder, a file with other names (a hard link) or one of
    // the game's other files is refused (one warning; the calls then go unrecorded). Called once
    // at the program's start with the files the journal must never be (its data files, its log):
    // a journal that passed its size limit in an earlier run is moved aside at once, keeping no
    // more than its last size limit's worth of lines, and this run's part begins. Its cost does not
    // depend on the journal's size: nothing of the old journal is read but that last part.
    static void beginRun(const std::vector<std::string>& otherFiles);

    // Appends one line. `args` is borrowed and may be null (written as an empty object).
    static void record(const char* service, const char* call, json_t* args);

    // The lines written so far, parsed (new references, owned by the caller); lines that do not
    // parse are skipped.
    static std::vector<json_t*> entries();
    // The lines written so far, as text.
    static std::vector<std::string> lines();
    // The lines written since beginRun, as text, including those that a move aside during the run
    // took to "<path>.1" (after a second one, the earliest of them are gone).
    static std::vector<std::string> runLines();
    // Empties the journal file.
    static void clear();

    // What the journal writes in place of a secret (an application key): "#" and eight hexadecimal
    // digits of a hash of it. The same secret always gives the same text, so a run can tell whether
    // two services were given one key, but the text does not give the secret away.
    static std::string fingerprint(const std::string& secret);
};

}  // namespace engine::host
