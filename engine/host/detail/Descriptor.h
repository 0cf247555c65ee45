// A file descriptor that is closed when its owner goes: for the host layer's files held open only
// for the length of one call, whatever way the call returns.
#pragma once

#include <unistd.h>

namespace engine::detail {

struct Descriptor {
    explicit Descriptor(int value = -1) : fd(value) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd;  // owned; -1 for none
};

}  // namespace engine::detail
