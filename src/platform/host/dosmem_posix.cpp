// What the emulated DOS memory asks of POSIX: the process environment, the
// program's path from argv, and the session file read whole and saved through
// a temporary file beside it.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/dosmem_os.h"
#include "platform/host/host.h"

extern char** environ;

namespace {

// A session file is a few dozen KiB at most; anything far larger is no session.
constexpr off_t MaxSessionFileBytes = 1 << 20;

mode_t SessionMode = 0;  // the permissions of the file as it was found

}  // namespace

std::vector<std::string> HostProcessEntries() {
    std::vector<std::string> out;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
    return out;
}

std::string HostProgramPath() {
    return HostArgv != nullptr && HostArgv[0] != nullptr ? HostArgv[0] : "TEMPORAX.COM";
}

std::string HostSessionPath() {
    const char* path = std::getenv("TEMPORAX_DOSMEM");
    return path != nullptr ? path : "";
}

SessionReadResult HostReadSessionFile(const std::string& path, std::string& text, std::string& why) {
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) return SessionReadResult::Missing;
        why = "cannot read the session file " + path + ": " + std::strerror(errno);
        return SessionReadResult::Failed;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxSessionFileBytes) {
        close(fd);
        why = "the session file " + path + " is not a session file; it is left as it is";
        return SessionReadResult::Failed;
    }
    SessionMode = st.st_mode & 07777;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            close(fd);
            why = "cannot read the session file " + path + ": " + std::strerror(err);
            return SessionReadResult::Failed;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return SessionReadResult::Read;
}

// Write a temporary file beside the session file, then rename it over the
// session file: a reader sees the old file or the new one, never a part.
bool HostWriteSessionFile(const std::string& path, const std::string& text, bool existed, std::string& why) {
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // The saved file keeps the permissions the person gave it.
    bool ok = !existed || fchmod(fd, SessionMode) == 0;
    const char* p = text.data();
    size_t left = text.size();
    while (ok && left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (!ok) why = std::strerror(errno);
    if (close(fd) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}

void HostConsoleBytes(const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void HostExitNow(uint8_t code) { _exit(code); }
