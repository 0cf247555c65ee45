// The engine log lines of a run, as the script harness and the programs that play by themselves
// look at them, in bounded memory however long the run: the latest lines, and for each text
// watched from the start, how many lines of the whole run held it. Lines may come from any thread
// (the values store's writer logs a failed write), while the main thread reads them.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace engine {

class LogHistory {
public:
    // The most bytes of line text kept (the newest line is kept whatever its length).
    static constexpr size_t kKeptBytes = size_t{1} << 20;

    // Counts, from now on, the lines that hold `text` (a script's log expectations).
    void watch(const std::string& text);
    void add(const char* line);

    // The lines that held `text`: of the whole run when it is watched, else of the lines kept.
    int count(const std::string& text) const;

    // Lines numbered from 0 at the start of the run; those from firstKept() to total() - 1 are
    // kept, each read with line(number) (a copy: another thread's line may drop it meanwhile).
    size_t total() const;
    size_t firstKept() const;
    std::string line(size_t number) const;
    // The newest line, or an empty text before the first.
    std::string last() const;

private:
    mutable std::mutex m_mutex;  // guards everything below
    std::deque<std::string> m_lines;
    size_t m_first = 0;  // the number of the oldest line kept
    size_t m_bytes = 0;  // of the lines kept
    std::map<std::string, int> m_watched;
};

}  // namespace engine
