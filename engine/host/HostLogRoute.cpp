// The log file of a run: kept apart from the terminal, the previous run's kept, bounded in size.
#include "HostLogRoute.h"

#include "HostFiles.h"
#include "detail/Descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace engine::host {

std::string LogRoute::open(const std::string& file, const std::vector<std::string>& others) {
    // Every step names the log by its folder, opened once, and its name there: in the data folder
    // the run holds, that is the held folder's descriptor, so the previous log is moved aside and
    // the new one made in that folder whatever comes to be at its name.
    std::string name;
    std::string problem;
    const detail::Descriptor folder(openFolderOf(file, false, name, problem));
    if (folder.fd < 0) {
        return problem;
    }
    const int previous = openOwnFileAt(folder.fd, name, O_RDONLY, others, problem);
    if (previous >= 0) {
        ::close(previous);
        const std::string earlier = name + ".1";
        if (namesOneOfAt(folder.fd, earlier, others)) {
            return "the previous log's name '" + file + ".1' is one of the game's files";
        }
        if (::renameat(folder.fd, name.c_str(), folder.fd, earlier.c_str()) != 0) {
            return "cannot keep the previous log as '" + file + ".1': " + std::strerror(errno);
        }
    } else if (errno != ENOENT) {
        return problem;
    }
    const int fd = openOwnFileAt(folder.fd, name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, others, problem);
    if (fd < 0) {
        return problem;
    }
    if (!pointOutputAt(fd)) {
        problem = "cannot keep the terminal's output apart";
    }
    ::close(fd);
    return problem;
}

bool LogRoute::discard() {
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool pointed = pointOutputAt(fd);
    ::close(fd);
    return pointed;
}

bool LogRoute::pointOutputAt(int fd) {
    std::fflush(stdout);
    if (m_terminal == nullptr) {
        const int kept = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        m_terminal = kept >= 0 ? ::fdopen(kept, "w") : nullptr;
        if (m_terminal == nullptr) {
            if (kept >= 0) {
                ::close(kept);
            }
            return false;
        }
    }
    return ::dup2(fd, STDOUT_FILENO) >= 0;
}

void LogRoute::close() {
    if (m_terminal == nullptr) {
        return;
    }
    std::fflush(stdout);
    ::dup2(::fileno(m_terminal), STDOUT_FILENO);
    std::fclose(m_terminal);
    m_terminal = nullptr;
}

void LogRoute::keepWithinLimit() {
    struct stat info {};
    if (m_terminal == nullptr || ::fstat(STDOUT_FILENO, &info) != 0 || info.st_size < m_limit) {
        return;
    }
    std::fflush(stdout);
    if (::ftruncate(STDOUT_FILENO, 0) != 0) {
        return;
    }
    ++m_cuts;
    std::printf(
        "log: the log reached %lld KB and was emptied (%d time(s) in this run); its earlier lines are gone, the "
        "warnings among them were also shown on the terminal\n",
        static_cast<long long>(m_limit >> 10), m_cuts);
    std::fflush(stdout);
}

void LogRoute::say(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::printf("%s\n", line);
    std::fflush(stdout);
    if (m_terminal != nullptr) {
        std::fprintf(m_terminal, "%s\n", line);
        std::fflush(m_terminal);
    }
}

}  // namespace engine::host
