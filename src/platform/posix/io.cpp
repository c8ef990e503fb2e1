// The host's one read and one write loop, both resuming after a signal.
#include <cerrno>
#include <unistd.h>

#include "platform/posix/posix.h"

ssize_t HostRead(int fd, void* buffer, size_t size) {
    for (;;) {
        HostCheckBreak();
        ssize_t n = read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool HostWriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
