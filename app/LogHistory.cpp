// The run's log lines in bounded memory.
#include "LogHistory.h"

namespace engine {

void LogHistory::watch(const std::string& text) {
    m_watched.emplace(text, 0);
}

void LogHistory::add(const char* line) {
    m_lines.emplace_back(line);
    m_bytes += m_lines.back().size();
    for (auto& [text, seen] : m_watched) {
        if (m_lines.back().find(text) != std::string::npos) {
            ++seen;
        }
    }
    while (m_bytes > kKeptBytes && m_lines.size() > 1) {
        m_bytes -= m_lines.front().size();
        m_lines.pop_front();
        ++m_first;
    }
}

int LogHistory::count(const std::string& text) const {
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

const std::string& LogHistory::last() const {
    static const std::string kNone;
    return m_lines.empty() ? kNone : m_lines.back();
}

}  // namespace engine
