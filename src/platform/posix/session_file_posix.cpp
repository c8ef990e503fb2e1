// The session file itself on POSIX: found through links, locked for the run,
// saved atomically with its owner kept.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix.h"

namespace {

// The session file as TEMPORAX_DOSMEM names it, and the file itself, every
// link followed.
char Named[PATH_MAX];
char Target[PATH_MAX];
int Fd = -1;          // holds the exclusive lock
struct stat Found {};  // the file as it was found (owner, group, mode)

void Errno(LongText& why, int err) { why.Add(std::strerror(err)); }

bool Copy(char* to, size_t size, const char* from, size_t n) {
    if (n >= size) return false;
    std::memcpy(to, from, n);
    to[n] = '\0';
    return true;
}

// The path with every symbolic link followed, so that the file is written
// where the link points and the link stays a link. A missing target is fine:
// it is created there.
bool ResolveLinks(LongText& why) {
    std::strcpy(Target, Named);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(Target, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char link[PATH_MAX];
        ssize_t n = readlink(Target, link, sizeof link - 1);
        if (n < 0) {
            Errno(why, errno);
            return false;
        }
        link[n] = '\0';
        if (link[0] != '/') {
            // Relative to the link's own folder.
            const char* slash = std::strrchr(Target, '/');
            size_t folder = slash == nullptr ? 0 : static_cast<size_t>(slash - Target) + 1;
            if (folder + static_cast<size_t>(n) >= sizeof Target) {
                Errno(why, ENAMETOOLONG);
                return false;
            }
            std::memmove(link + folder, link, static_cast<size_t>(n) + 1);
            std::memcpy(link, Target, folder);
        }
        std::strcpy(Target, link);
    }
    Errno(why, ELOOP);
    return false;
}

// Reads the whole file; false when it holds more than `capacity` bytes or
// the read fails (errno set).
bool ReadAll(int fd, char* text, uint32_t capacity, uint32_t& size, bool& tooLarge) {
    size = 0;
    tooLarge = false;
    for (;;) {
        char extra;
        bool full = size == capacity;
        ssize_t n = full ? HostRead(fd, &extra, 1) : HostRead(fd, text + size, capacity - size);
        if (n < 0) return false;
        if (n == 0) return true;
        if (full) {
            tooLarge = true;
            return false;
        }
        size += static_cast<uint32_t>(n);
    }
}

}  // namespace

bool HostSessionPath(LongText& named) {
    const char* path = std::getenv("TEMPORAX_DOSMEM");
    if (path == nullptr || path[0] == '\0') return false;
    named.Clear();
    named.Add(path);
    if (!Copy(Named, sizeof Named, path, std::strlen(path))) Named[0] = '\0';
    return true;
}

SessionOpen OpenSessionFile(char* text, uint32_t capacity, uint32_t& size, LongText& why, void (*wait)()) {
    if (Named[0] == '\0') {
        Errno(why, ENAMETOOLONG);
        return SessionOpen::Failed;
    }
    if (!ResolveLinks(why)) return SessionOpen::Failed;
    // 10 ms between tries.
    const int tries = SessionLockWaitSeconds * 100;
    for (int attempt = 0;; ++attempt) {
        int fd;
        do {
            // Created empty (a new session) when missing, readable by its owner only.
            fd = open(Target, O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno == EISDIR) return SessionOpen::NotSession;
            Errno(why, errno);
            return SessionOpen::Failed;
        }
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(capacity)) {
            close(fd);
            return SessionOpen::NotSession;
        }
        // A file the person made read-only is theirs to keep as it is.
        if ((st.st_mode & 0222) == 0 || access(Target, W_OK) != 0) {
            close(fd);
            return SessionOpen::ReadOnly;
        }
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                Errno(why, errno);
                close(fd);
                return SessionOpen::Failed;
            }
            if (++attempt > tries) {
                close(fd);
                return SessionOpen::Busy;
            }
            wait();
            struct timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        // The run that held the lock may have renamed a new file over this
        // one: the lock must be on the file the path names now.
        struct stat now;
        if (stat(Target, &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
            close(fd);
            continue;
        }
        bool tooLarge = false;
        if (fstat(fd, &st) != 0 || !ReadAll(fd, text, capacity, size, tooLarge)) {
            if (!tooLarge) Errno(why, errno);
            close(fd);
            return tooLarge ? SessionOpen::NotSession : SessionOpen::Failed;
        }
        Fd = fd;
        Found = st;
        return SessionOpen::Ready;
    }
}

bool SaveSessionFile(const char* text, uint32_t size, LongText& why) {
    char temp[PATH_MAX];
    size_t n = std::strlen(Target);
    if (!Copy(temp, sizeof temp - 7, Target, n)) {
        Errno(why, ENAMETOOLONG);
        return false;
    }
    std::strcpy(temp + n, ".XXXXXX");
    int fd = mkstemp(temp);
    if (fd < 0) {
        Errno(why, errno);
        return false;
    }
    // The saved file keeps the owner, group and permissions of the file it
    // replaces: a run by another user (root through sudo) must not take it.
    const struct stat& st = Found;
    bool ok = true;
    if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd, st.st_uid, st.st_gid) != 0) ok = false;
    if (ok && fchmod(fd, st.st_mode & 07777) != 0) ok = false;
    if (ok && !HostWriteAll(fd, text, size)) ok = false;
    if (ok && fsync(fd) != 0) ok = false;
    if (!ok) Errno(why, errno);
    if (close(fd) != 0 && ok) {
        ok = false;
        Errno(why, errno);
    }
    if (ok && rename(temp, Target) != 0) {
        ok = false;
        Errno(why, errno);
    }
    if (!ok) unlink(temp);
    return ok;
}

void CloseSessionFile() {
    if (Fd >= 0) close(Fd);
    Fd = -1;
}
