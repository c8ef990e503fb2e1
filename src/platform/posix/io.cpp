// The host's one read and one write loop, both resuming after a signal. Every
// wait checks for a break once it is over, whatever it returned: a break that
// comes with the end of input (SIGTERM as the terminal closes) must end the
// run before the next word, not after it.
#include <cerrno>
#include <unistd.h>

#include "platform/posix/posix.h"

ssize_t HostRead(int fd, void* buffer, size_t size) {
    for (;;) {
        HostCheckBreak();
        ssize_t n = read(fd, buffer, size);
        int err = errno;
        HostCheckBreak();
        errno = err;
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool HostWriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno != EINTR) return false;
            HostCheckBreak();
            continue;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
