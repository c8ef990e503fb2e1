// The session file itself on POSIX: found through links, locked for the run,
// saved atomically with its owner kept.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/posix/posix.h"
#include "platform/emulated/session_file.h"

namespace {

// A session file is a few dozen KiB at most; anything far larger is no session.
constexpr off_t MaxSessionFileBytes = 1 << 20;

std::string Errno(int err) { return std::strerror(err); }

// The path with every symbolic link followed, so that the file is written
// where the link points and the link stays a link. A missing target is fine:
// it is created there.
bool ResolveLinks(const std::string& path, std::string& target, std::string& why) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char buffer[4096];
        ssize_t n = readlink(target.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) {
            why = Errno(errno);
            return false;
        }
        std::string link(buffer, static_cast<size_t>(n));
        if (link[0] != '/') {
            size_t slash = target.rfind('/');
            link = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
        }
        target = link;
    }
    why = Errno(ELOOP);
    return false;
}

bool ReadAll(int fd, std::string& text) {
    char buffer[4096];
    for (;;) {
        ssize_t n = HostRead(fd, buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

SessionOpen OpenSessionFile(SessionFile& file, std::string& text, std::string& why, void (*wait)()) {
    if (!ResolveLinks(file.Path, file.Target, why)) return SessionOpen::Failed;
    const char* target = file.Target.c_str();
    // 10 ms between tries.
    const int tries = SessionLockWaitSeconds * 100;
    for (int attempt = 0;; ++attempt) {
        int fd;
        do {
            // Created empty (a new session) when missing, readable by its owner only.
            fd = open(target, O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno == EISDIR) return SessionOpen::NotSession;
            why = Errno(errno);
            return SessionOpen::Failed;
        }
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxSessionFileBytes) {
            close(fd);
            return SessionOpen::NotSession;
        }
        // A file the person made read-only is theirs to keep as it is.
        if ((st.st_mode & 0222) == 0 || access(target, W_OK) != 0) {
            close(fd);
            return SessionOpen::ReadOnly;
        }
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                why = Errno(errno);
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
        if (stat(target, &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
            close(fd);
            continue;
        }
        if (fstat(fd, &st) != 0 || !ReadAll(fd, text)) {
            why = Errno(errno);
            close(fd);
            return SessionOpen::Failed;
        }
        file.Fd = fd;
        file.Stat = st;
        return SessionOpen::Ready;
    }
}

bool SaveSessionFile(const SessionFile& file, const std::string& text, std::string& why) {
    std::string temp = file.Target + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        why = Errno(errno);
        return false;
    }
    // The saved file keeps the owner, group and permissions of the file it
    // replaces: a run by another user (root through sudo) must not take it.
    const struct stat& st = file.Stat;
    bool ok = true;
    if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd, st.st_uid, st.st_gid) != 0) ok = false;
    if (ok && fchmod(fd, st.st_mode & 07777) != 0) ok = false;
    if (ok && !HostWriteAll(fd, text.data(), text.size())) ok = false;
    if (ok && fsync(fd) != 0) ok = false;
    if (!ok) why = Errno(errno);
    if (close(fd) != 0 && ok) {
        ok = false;
        why = Errno(errno);
    }
    if (ok && rename(temp.c_str(), file.Target.c_str()) != 0) {
        ok = false;
        why = Errno(errno);
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}

void CloseSessionFile(SessionFile& file) {
    if (file.Fd >= 0) close(file.Fd);
    file.Fd = -1;
}
