// Files on the host: POSIX open, read and close, and the file's modification
// time packed into the DOS (FAT) stamp in local time. errno becomes the DOS
// error number (2 file not found, 3 path not found, 4 no handle left,
// 5 access denied, 13 invalid data).
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/dos_structures.h"
#include "platform/emulated/local_instant.h"
#include "platform/emulated/stamp.h"
#include "platform/emulated/typed_input.h"
#include "platform/posix/posix.h"
#include "platform/posix/tz_rule.h"

namespace {

// A NUL-terminated copy of a name view.
struct CName {
    char Z[256];
    explicit CName(TextView name) {
        std::memcpy(Z, name.data, name.size);
        Z[name.size] = '\0';
    }
};

// ENOENT is "path not found" when the folder part does not exist either.
uint16_t MissingError(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return 2;
    char dir[256];
    size_t n = static_cast<size_t>(slash - path);
    if (n == 0) return 2;
    std::memcpy(dir, path, n);
    dir[n] = '\0';
    struct stat st;
    return (stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) ? 2 : 3;
}

uint16_t DosError(int err, const char* path) {
    switch (err) {
    case ENOENT: return MissingError(path);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    default: return 5;
    }
}

// The local time that the C library shows at an instant, less the instant.
bool OffsetAt(int64_t utc, int64_t& offset) {
    time_t t = static_cast<time_t>(utc);
    struct tm tm;
    if (localtime_r(&t, &tm) == nullptr) return false;
    offset = LocalFieldsToSeconds(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec) - utc;
    return true;
}

}  // namespace

// A name is bytes on the host, whichever parameter gave it.
OpenResult OpenFile(FileName name, OpenMode mode) {
    HostCheckBreak();
    CName path(name.Name);
    // Reading a stamp needs only the right to read the file, as on Linux;
    // setting it needs the right to write the file, so a file its owner may
    // write but not read (mode 0222) opens for writing alone, as touch
    // opens it. No handle is passed on to a ! child.
    int flags = (mode == OpenMode::SetStamp ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    int fd;
    do {
        fd = open(path.Z, flags);
        if (fd < 0 && mode == OpenMode::SetStamp && errno == EACCES) fd = open(path.Z, O_WRONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR && (HostCheckBreak(), true));
    if (fd < 0) return OpenResult{0, DosError(errno, path.Z)};
    // A file never takes the place of a closed standard stream: with
    // standard input closed, the file would be handle 0, and @ or O
    // without a name would read it instead of failing with "invalid
    // handle".
    if (fd <= STDERR_FILENO) {
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        if (moved < 0) return OpenResult{0, 4};
        fd = moved;
    }
    // DOS cannot open a directory as a file.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return OpenResult{0, 5};
    }
    if (fd > 0xFFFF) {
        close(fd);
        return OpenResult{0, 4};
    }
    return OpenResult{static_cast<Handle>(fd), 0};
}

uint16_t CloseFile(Handle file) { return close(file) == 0 ? 0 : 6; }

namespace {

// Standard input that is a regular file is read ahead in large blocks: the
// core asks for 512 bytes at a time, as DOS reads, and a read of the system
// for each cost a run of `@ < FILE` a quarter of its time. What is read
// ahead but not yet given is put back (HostStdInPutBack) before anything
// else reads the file from the shared position, a ! child or whatever
// follows the program, so that the position is where DOS's reads would
// have left it. A pause reads its line from here too, as from the position.
// Where it stands lies among the small variables, which every run touches
// anyway, and the bytes on pages of their own, which only a run that reads
// standard input touches.
struct {
    uint8_t Regular = 0;  // whether standard input is a regular file: 1 yes, 2 no, 0 not yet asked
    uint32_t Pos = 0, Fill = 0;
} Ahead;
alignas(4096) char AheadBytes[1 << 16];

bool StdInAhead() {
    if (Ahead.Regular == 0) {
        struct stat st;
        Ahead.Regular = fstat(StdInHandle, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 2;
    }
    return Ahead.Regular == 1;
}

// As a read of the file: fewer bytes than asked only at its end.
ssize_t ReadAhead(char* buffer, uint16_t size) {
    uint16_t given = 0;
    while (given < size) {
        if (Ahead.Pos == Ahead.Fill) {
            ssize_t n = HostRead(StdInHandle, AheadBytes, sizeof AheadBytes);
            if (n < 0 && given == 0) return n;
            if (n <= 0) break;
            Ahead.Pos = 0;
            Ahead.Fill = static_cast<uint32_t>(n);
        }
        uint32_t k = Ahead.Fill - Ahead.Pos;
        if (k > static_cast<uint32_t>(size - given)) k = static_cast<uint32_t>(size - given);
        std::memcpy(buffer + given, AheadBytes + Ahead.Pos, k);
        Ahead.Pos += k;
        given = static_cast<uint16_t>(given + k);
    }
    return given;
}

}  // namespace

void HostStdInPutBack() {
    if (Ahead.Fill > Ahead.Pos) lseek(StdInHandle, -static_cast<off_t>(Ahead.Fill - Ahead.Pos), SEEK_CUR);
    // Written only when something was read: a run that read nothing from
    // here leaves its pages untouched.
    if (Ahead.Fill != 0) Ahead.Pos = Ahead.Fill = 0;
}

ReadResult ReadFile(Handle file, char* buffer, uint16_t size) {
    ssize_t n = file == StdInHandle && StdInAhead() ? ReadAhead(buffer, size) : HostRead(file, buffer, size);
    if (n >= 0) {
        // Whether standard input is a terminal, asked once: -1 until then.
        static int typed = -1;
        if (file == StdInHandle && typed < 0) typed = isatty(StdInHandle) == 1;
        if (file == StdInHandle && typed == 1) TypedLineEnds(buffer, static_cast<uint16_t>(n));
        return ReadResult{static_cast<uint16_t>(n), 0};
    }
    // A read of a closed handle (standard input closed) is DOS's "invalid
    // handle"; other failed reads have no DOS number of their own: 100,
    // "disk read error".
    if (errno == EBADF) return ReadResult{0, 6};
    return ReadResult{0, errno == EISDIR || errno == EACCES ? uint16_t{5} : uint16_t{100}};
}

bool IsDevice(Handle file) {
    struct stat st;
    return fstat(file, &st) == 0 && S_ISCHR(st.st_mode);
}

StampResult GetFileStamp(Handle file) {
    struct stat st;
    if (fstat(file, &st) != 0) return StampResult{0, 6};
    HostPrepareLocalTime();
    // A folder is no file, also as standard input (O without a name), as
    // reading it is refused (@): DOS opens no folder as a file.
    if (S_ISDIR(st.st_mode)) return StampResult{0, 5};
    struct tm tm;
    time_t t = st.st_mtime;
    // A time too far out for a year of local time (the C library's year is
    // an int) is no DOS date either.
    if (localtime_r(&t, &tm) == nullptr) return StampResult{0, 13};
    return HostStampOf(tm.tm_year + 1900L, static_cast<uint8_t>(tm.tm_mon + 1), static_cast<uint8_t>(tm.tm_mday),
                       static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min), static_cast<uint8_t>(tm.tm_sec));
}

uint16_t SetFileStamp(Handle file, uint32_t stamp) {
    // A file without any write permission bit is refused to root too, as
    // DOS's read-only attribute binds everyone.
    struct stat st;
    if (fstat(file, &st) != 0) return 6;
    if (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return 5;
    StampFields f = UnpackFatStamp(stamp);
    // Not mktime, whose choice in the repeated hour depends on its earlier
    // calls: the instant is chosen by the program's own rule.
    HostPrepareLocalTime();
    int64_t t = 0;
    if (!LocalToInstant(LocalFieldsToSeconds(f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second), OffsetAt, t)) return 5;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(t);
    times[1].tv_nsec = 0;
    return futimens(file, times) == 0 ? 0 : 5;
}
