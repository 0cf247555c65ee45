// The run's log lines in bounded memory.
#include "LogHistory.h"

namespace engine {

// emplace leaves an existing entry alone, so watching a text twice keeps its count; the count
// starts at 0, so lines added before the call are never counted for it.
void LogHistory::watch(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_watched.emplace(text, 0);
}

void LogHistory::add(const char* line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.emplace_back(line);
    m_bytes += m_lines.back().size();
    // Each watched text is tested once per line, so a line holding the same text twice adds one,
    // not two.
    for (auto& [text, seen] : m_watched) {
        if (m_lines.back().find(text) != std::string::npos) {
            ++seen;
        }
    }
    // Oldest lines go first until the kept text fits kKeptBytes; the size check keeps a single
    // line larger than the limit, and m_first moves on so every line keeps its run-wide number.
    while (m_bytes > kKeptBytes && m_lines.size() > 1) {
        m_bytes -= m_lines.front().size();
        m_lines.pop_front();
        ++m_first;
    }
}

int LogHistory::count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto watched = m_watched.find(text);
    if (watched != m_watched.end()) {
        return watched->second;
    }
    int found = 0;
    for (const std::string& line : m_lines) {
        if (line.find(text) != std::string::npos) {
            ++found;
        }
    }
    return found;
}

size_t LogHistory::total() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_first + m_lines.size();
}

size_t LogHistory::firstKept() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_first;
}

std::string LogHistory::line(size_t number) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A number below m_first or past the newest gives an empty text; the first check comes first
    // so the unsigned subtraction cannot wrap.
    return number >= m_first && number - m_first < m_lines.size() ? m_lines[number - m_first] : std::string();
}

std::string LogHistory::last() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.empty() ? std::string() : m_lines.back();
}

}  // namespace engine
