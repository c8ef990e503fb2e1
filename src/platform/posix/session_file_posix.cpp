// The session file itself on POSIX: found through links, locked for the run,
// saved atomically with its owner kept.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix.h"

namespace {

// The session file as TEMPORAX_DOSMEM names it, made absolute (the
// variable's own text where it is absolute already, else built in Named),
// and the file itself, every link followed (the name itself where it is no
// link): a run touches the pages of the buffers only where it needs them.
// Empty for a name that is too long.
alignas(4096) char Named[PATH_MAX];
alignas(4096) char Resolved[PATH_MAX];
const char* NamePath = "";
const char* Target = "";
int Fd = -1;          // holds the exclusive lock
struct stat Found {};  // the file as it was found (owner, group, mode)
// This run made the file: when its first save fails, it goes again, so that
// a session that could not be saved leaves no empty file behind.
bool Created = false;

void Errno(LongText& why, int err) { why.Add(std::strerror(err)); }

bool Copy(char* to, size_t size, const char* from, size_t n) {
    if (n >= size) return false;
    std::memcpy(to, from, n);
    to[n] = '\0';
    return true;
}

// Keeps a file off handles 0 to 2: with standard input closed, the first
// file opened would become it, and @, O and O* would read or stamp it.
int OffStandardHandles(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int err = errno;
    close(fd);
    errno = err;
    return moved;
}

// open, resumed after a signal unless a break came, off handles 0 to 2.
int OpenFile(const char* path, int flags, mode_t mode = 0) {
    for (;;) {
        // openat: musl's open follows an O_CLOEXEC open with an fcntl that
        // sets the flag again, for kernels older than 2.6.23.
        int fd = openat(AT_FDCWD, path, flags | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) return OffStandardHandles(fd);
        if (errno != EINTR) return -1;
        HostCheckBreak();
    }
}

// A link is followed only when its owner is the user running or root: in a
// folder that others may write (/tmp) a link planted by another user would
// make this run create or overwrite a file that the user never named.
bool TrustedOwner(uid_t owner) { return owner == geteuid() || owner == 0; }

enum class Links { Followed, Foreign, Failed };

// The path with every symbolic link followed, so that the file is written
// where the link points and the link stays a link. A missing target is fine:
// it is created there. The run resolves links itself, so the kernel's rule
// for links in sticky folders never applies: the owner check stands in.
Links ResolveLinks(LongText& why) {
    Target = NamePath;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(Target, &st) != 0 || !S_ISLNK(st.st_mode)) return Links::Followed;
        if (!TrustedOwner(st.st_uid)) {
            why.Add(Target);
            return Links::Foreign;
        }
        alignas(4096) static char link[PATH_MAX];  // static: a stack page less where no link is
        ssize_t n = readlink(Target, link, sizeof link - 1);
        if (n < 0) {
            Errno(why, errno);
            return Links::Failed;
        }
        link[n] = '\0';
        if (link[0] != '/') {
            // Relative to the link's own folder.
            const char* slash = std::strrchr(Target, '/');
            size_t folder = slash == nullptr ? 0 : static_cast<size_t>(slash - Target) + 1;
            if (folder + static_cast<size_t>(n) >= sizeof Resolved) {
                Errno(why, ENAMETOOLONG);
                return Links::Failed;
            }
            std::memmove(link + folder, link, static_cast<size_t>(n) + 1);
            std::memcpy(link, Target, folder);
        }
        std::strcpy(Resolved, link);
        Target = Resolved;
    }
    Errno(why, ELOOP);
    return Links::Failed;
}

// The folder of the target, and its name within it.
void SplitTarget(char* folder, size_t size, const char*& name) {
    const char* slash = std::strrchr(Target, '/');
    name = slash == nullptr ? Target : slash + 1;
    if (slash == nullptr) {
        std::strcpy(folder, ".");
    } else if (!Copy(folder, size, Target, slash == Target ? 1 : static_cast<size_t>(slash - Target))) {
        std::strcpy(folder, ".");
    }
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

bool HostSessionPath(const char*& named) {
    const char* path = HostVariable(Variable::SessionFile);
    if (path == nullptr || path[0] == '\0') return false;
    // The process's own text, which a later setenv replaces in the
    // environment but never frees.
    named = path;
    size_t n = std::strlen(path);
    NamePath = "";
    if (n >= sizeof Named) return true;
    NamePath = path;
    // Absolute from here on, in the environment a child inherits too, so
    // that a child in another folder shares the session.
    alignas(4096) static char folder[PATH_MAX];  // static: a stack page less for an absolute name
    if (path[0] != '/' && getcwd(folder, sizeof folder) != nullptr) {
        size_t f = std::strlen(folder);
        if (f + 1 + n < sizeof Named) {
            std::memcpy(Named, folder, f);
            Named[f] = '/';
            std::memcpy(Named + f + 1, path, n + 1);
            NamePath = Named;
            setenv("TEMPORAX_DOSMEM", Named, 1);
        }
    }
    return true;
}

namespace {

// How one step of opening the session went: on to the next, the path to be
// looked at again (it changed meanwhile), or the outcome reached.
enum class Step : uint8_t { On, Again, Done };

// Opens the target for reading, without blocking, so that a FIFO cannot hold
// the run, and never through a link that appeared since it was looked at;
// a target that does not exist is created empty (a new session), readable by
// its owner only.
Step OpenTarget(int& fd, bool& created, SessionOpen& result, LongText& why) {
    const int flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW;
    created = false;
    fd = OpenFile(Target, flags);
    if (fd < 0 && errno == ENOENT) {
        fd = OpenFile(Target, flags | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno == EEXIST) return Step::Again;
        created = fd >= 0;
    }
    if (fd >= 0) return Step::On;
    if (errno == ELOOP) return Step::Again;  // a link now: looked at again
    result = SessionOpen::NotSession;
    if (errno == EISDIR) return Step::Done;
    Errno(why, errno);
    result = SessionOpen::Failed;
    return Step::Done;
}

// What keeps this run from the opened file; Ready when nothing does.
SessionOpen Suitable(const struct stat& st, uint32_t capacity) {
    if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(capacity)) return SessionOpen::NotSession;
    // As OpenSSH treats its files: another user's session, or one that
    // others may write, could set the user's variables and commands.
    if (st.st_uid != geteuid() && geteuid() != 0) return SessionOpen::NotOwned;
    if ((st.st_mode & 022) != 0) return SessionOpen::OpenToOthers;
    // A file the person made read-only is theirs to keep as it is.
    if ((st.st_mode & 0222) == 0 || access(Target, W_OK) != 0) return SessionOpen::ReadOnly;
    return SessionOpen::Ready;
}

// Takes the lock, waiting 10 ms between tries for at most
// SessionLockWaitSeconds in all (`attempt` counts the tries of the whole
// open); Ready once it is held.
SessionOpen Lock(int fd, int& attempt, LongText& why, void (*wait)()) {
    const int tries = SessionLockWaitSeconds * 100;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            HostCheckBreak();
            continue;
        }
        if (errno != EWOULDBLOCK) {
            Errno(why, errno);
            return SessionOpen::Failed;
        }
        if (++attempt > tries) return SessionOpen::Busy;
        wait();
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return SessionOpen::Ready;
}

}  // namespace

SessionOpen OpenSessionFile(char* text, uint32_t capacity, uint32_t& size, LongText& why, void (*wait)()) {
    if (NamePath[0] == '\0') {
        Errno(why, ENAMETOOLONG);
        return SessionOpen::Failed;
    }
    int attempt = 0;
    // The name itself is opened first (never through a link): where it is
    // one, the open refuses it and the next round follows the links. A
    // name that is no link then costs no look at it apart.
    Target = NamePath;
    for (int round = 0; round < 1000; ++round) {
        if (round > 0) switch (ResolveLinks(why)) {
            case Links::Followed: break;
            case Links::Foreign: return SessionOpen::ForeignLink;
            case Links::Failed: return SessionOpen::Failed;
            }
        int fd;
        bool created;
        SessionOpen result = SessionOpen::Failed;
        Step step = OpenTarget(fd, created, result, why);
        if (step == Step::Again) continue;
        if (step == Step::Done) return result;
        struct stat st;
        result = fstat(fd, &st) != 0 ? SessionOpen::NotSession : Suitable(st, capacity);
        if (result == SessionOpen::Ready) result = Lock(fd, attempt, why, wait);
        if (result != SessionOpen::Ready) {
            close(fd);
            return result;
        }
        // The run that held the lock may have renamed a new file over this
        // one: the lock must be on the file the path names now.
        struct stat now;
        if (lstat(Target, &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
            close(fd);
            continue;
        }
        bool tooLarge = false;
        if (!ReadAll(fd, text, capacity, size, tooLarge)) {
            if (!tooLarge) Errno(why, errno);
            close(fd);
            return tooLarge ? SessionOpen::NotSession : SessionOpen::Failed;
        }
        Fd = fd;
        Found = st;
        Created = created;
        return SessionOpen::Ready;
    }
    Errno(why, EAGAIN);
    return SessionOpen::Failed;
}

namespace {

// Temporary files that runs killed mid-save left beside the target
// ("<name>.XXXXXX"). A run holds the lock of its temporary file until the
// file is renamed, and saves only while it holds the session's lock, which
// this run holds now: a file whose lock can be had belongs to no live run.
void RemoveStaleTemporaries() {
    char folder[PATH_MAX];
    const char* name;
    SplitTarget(folder, sizeof folder, name);
    size_t base = std::strlen(name);
    DIR* dir = opendir(folder);
    if (dir == nullptr) return;
    while (const struct dirent* e = readdir(dir)) {
        const char* d = e->d_name;
        if (std::strlen(d) != base + 7 || std::memcmp(d, name, base) != 0 || d[base] != '.') continue;
        bool pattern = true;
        for (size_t k = base + 1; k < base + 7; ++k)
            pattern = pattern && ((d[k] >= '0' && d[k] <= '9') || (d[k] >= 'A' && d[k] <= 'Z') || (d[k] >= 'a' && d[k] <= 'z'));
        char path[PATH_MAX];
        size_t f = std::strlen(folder);
        if (!pattern || f + 1 + base + 7 >= sizeof path) continue;
        std::memcpy(path, folder, f);
        path[f] = '/';
        std::memcpy(path + f + 1, d, base + 8);
        int fd = OpenFile(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path);
        close(fd);
    }
    closedir(dir);
}

// The rename is on the disk once the folder is: only then is a save that
// the run reports done safe from a power cut.
bool SyncFolder(LongText& why) {
    char folder[PATH_MAX];
    const char* name;
    SplitTarget(folder, sizeof folder, name);
    int fd = OpenFile(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        Errno(why, errno);
        return false;
    }
    // Some file systems cannot sync a folder, and need not.
    bool ok = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    if (!ok) Errno(why, errno);
    close(fd);
    return ok;
}

// A session that this run created, still empty, goes when it cannot be saved.
void RemoveCreated() {
    if (!Created) return;
    Created = false;
    struct stat now;
    if (lstat(Target, &now) == 0 && now.st_ino == Found.st_ino && now.st_dev == Found.st_dev && now.st_size == 0)
        unlink(Target);
}

}  // namespace

bool SaveSessionFile(const char* text, uint32_t size, LongText& why) {
    RemoveStaleTemporaries();
    char temp[PATH_MAX];
    size_t n = std::strlen(Target);
    if (!Copy(temp, sizeof temp - 7, Target, n)) {
        Errno(why, ENAMETOOLONG);
        RemoveCreated();
        return false;
    }
    std::strcpy(temp + n, ".XXXXXX");
    int fd = OffStandardHandles(mkostemp(temp, O_CLOEXEC));
    if (fd < 0) {
        Errno(why, errno);
        RemoveCreated();
        return false;
    }
    // Held until the rename: a later run then knows the file is in use.
    bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
    // The saved file keeps the owner, group and permissions of the file it
    // replaces: a run by another user (root through sudo) must not take it.
    const struct stat& st = Found;
    if (ok && (st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd, st.st_uid, st.st_gid) != 0) ok = false;
    if (ok && fchmod(fd, st.st_mode & 07777) != 0) ok = false;
    if (ok && !HostWriteAll(fd, text, size)) ok = false;
    if (ok && fsync(fd) != 0) ok = false;
    if (!ok) Errno(why, errno);
    if (ok && rename(temp, Target) != 0) {
        ok = false;
        Errno(why, errno);
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        Errno(why, errno);
    }
    if (!ok) {
        unlink(temp);
        RemoveCreated();
        return false;
    }
    Created = false;
    return SyncFolder(why);
}

void CloseSessionFile() {
    if (Fd >= 0) close(Fd);
    Fd = -1;
}
