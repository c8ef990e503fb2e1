// Files on Windows: CreateFileW on the name as the command line gave it (or
// from the console's code page, for a name read from a file), and the
// last-write time read and set in local time, packed into the DOS (FAT)
// stamp (platform/dos_structures.h) with its 2-second steps. The program's
// handles are small numbers, as DOS hands them out: 0 and 1 are standard
// input and output, the files take the numbers from 5 on.
#include "platform/dos_services.h"
#include "platform/dos_structures.h"
#include "platform/emulated/local_instant.h"
#include "platform/emulated/stamp.h"
#include "platform/emulated/typed_input.h"
#include "platform/win32/win32.h"

namespace {

constexpr Handle FirstFile = 5;
constexpr Handle Slots = 64;
HANDLE Files[Slots];

HANDLE Native(Handle file) {
    if (file == StdInHandle) return GetStdHandle(STD_INPUT_HANDLE);
    if (file == StdOutHandle) return GetStdHandle(STD_OUTPUT_HANDLE);
    if (file < FirstFile || file >= Slots || Files[file] == nullptr) return INVALID_HANDLE_VALUE;
    return Files[file];
}

uint16_t DosError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return 2;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY: return 3;
    case ERROR_TOO_MANY_OPEN_FILES: return 4;
    case ERROR_INVALID_HANDLE: return 6;
    default: return 5;
    }
}

// The zone's rules of that year, for a stamp as the clock showed it then.
bool ZoneOfYear(WORD year, TIME_ZONE_INFORMATION& zone) {
    return GetTimeZoneInformationForYear(year, nullptr, &zone) != 0;
}

// FILETIME counts 100 ns from 1601-01-01, 11644473600 seconds before 1970.
constexpr int64_t FileTimeEpoch = 11644473600;
constexpr int64_t FileTimeUnits = 10000000;

// The local time that Windows shows at an instant, in the zone's rules of
// that instant's year, less the instant.
bool OffsetAt(int64_t utc, int64_t& offset) {
    if (utc < -FileTimeEpoch) return false;
    uint64_t units = static_cast<uint64_t>(utc + FileTimeEpoch) * FileTimeUnits;
    FILETIME ft{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
    SYSTEMTIME u, local;
    TIME_ZONE_INFORMATION zone;
    if (!FileTimeToSystemTime(&ft, &u) || !ZoneOfYear(u.wYear, zone) ||
        !SystemTimeToTzSpecificLocalTime(&zone, &u, &local))
        return false;
    offset = LocalFieldsToSeconds(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond) -
             utc;
    return true;
}

}  // namespace

OpenResult OpenFile(FileName name, OpenMode mode) {
    Win32CheckBreak();
    Handle slot = FirstFile;
    while (slot < Slots && Files[slot] != nullptr) ++slot;
    if (slot == Slots) return OpenResult{0, 4};
    // A name of up to 255 bytes, each one character, or its UTF-16 text as
    // the user gave it, at most two units a byte.
    wchar_t path[2 * 255 + 1];
    if (!Win32NameAsGiven(name, path, sizeof path / sizeof path[0])) {
        int n = Win32ToWide(name.Name.data, name.Name.size, path, sizeof path / sizeof path[0] - 1);
        if (n < 0) return OpenResult{0, 3};
        path[n] = L'\0';
    }
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // Setting a stamp needs the right to write the file: a read-only file
    // is refused at the open. Reading one needs no more than the right to
    // read the attributes, as on Windows: a read-only file, or one another
    // program holds, gives its stamp.
    DWORD access = mode == OpenMode::SetStamp ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    HANDLE h = CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that may be written but not read takes a stamp all the same.
    if (h == INVALID_HANDLE_VALUE && mode == OpenMode::SetStamp && GetLastError() == ERROR_ACCESS_DENIED)
        h = CreateFileW(path, GENERIC_WRITE, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && mode == OpenMode::GetStamp) {
        DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
            h = CreateFileW(path, FILE_READ_ATTRIBUTES, share | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) SetLastError(error);
        }
    }
    if (h == INVALID_HANDLE_VALUE) return OpenResult{0, DosError(GetLastError())};
    // DOS cannot open a device or a pipe by name as a file.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return OpenResult{0, 5};
    }
    Files[slot] = h;
    return OpenResult{slot, 0};
}

uint16_t CloseFile(Handle file) {
    HANDLE h = Native(file);
    if (h == INVALID_HANDLE_VALUE) return 6;
    if (file >= FirstFile) Files[file] = nullptr;
    return CloseHandle(h) ? 0 : 6;
}

bool IsDevice(Handle file) {
    HANDLE h = Native(file);
    return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR;
}

ReadResult ReadFile(Handle file, char* buffer, uint16_t size) {
    Win32CheckBreak();
    HANDLE h = Native(file);
    if (h == INVALID_HANDLE_VALUE) return ReadResult{0, 6};
    DWORD got = 0;
    if (file == StdInHandle) Win32BeginBlockingRead();
    BOOL ok = ::ReadFile(h, buffer, size, &got, nullptr);
    DWORD error = ok ? 0 : GetLastError();
    if (file == StdInHandle) Win32EndBlockingRead();
    Win32CheckBreak();
    if (ok) {
        // Whether standard input is a console, asked once: -1 until then.
        static int typed = -1;
        DWORD mode;
        if (file == StdInHandle && typed < 0) typed = GetConsoleMode(h, &mode) != 0;
        if (file == StdInHandle && typed == 1) TypedLineEnds(buffer, static_cast<uint16_t>(got));
        return ReadResult{static_cast<uint16_t>(got), 0};
    }
    // The writer of a pipe has gone: the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return ReadResult{0, 0};
    // A failed read has no DOS number of its own: 100, "disk read error".
    return ReadResult{0, error == ERROR_ACCESS_DENIED ? uint16_t{5} : uint16_t{100}};
}

StampResult GetFileStamp(Handle file) {
    HANDLE h = Native(file);
    FILETIME written;
    if (h == INVALID_HANDLE_VALUE || !GetFileTime(h, nullptr, nullptr, &written)) return StampResult{0, 6};
    SYSTEMTIME utc, local;
    TIME_ZONE_INFORMATION zone;
    // A time that Windows cannot show as a date (beyond the year 30827) is
    // no DOS date either.
    if (!FileTimeToSystemTime(&written, &utc) || !ZoneOfYear(utc.wYear, zone) ||
        !SystemTimeToTzSpecificLocalTime(&zone, &utc, &local))
        return StampResult{0, 13};
    return HostStampOf(local.wYear, static_cast<uint8_t>(local.wMonth), static_cast<uint8_t>(local.wDay),
                       static_cast<uint8_t>(local.wHour), static_cast<uint8_t>(local.wMinute),
                       static_cast<uint8_t>(local.wSecond));
}

uint16_t SetFileStamp(Handle file, uint32_t stamp) {
    HANDLE h = Native(file);
    if (h == INVALID_HANDLE_VALUE) return 6;
    StampFields f = UnpackFatStamp(stamp);
    // Not TzSpecificLocalTimeToSystemTime, which makes its own choice in the
    // repeated and the skipped hour: the instant is chosen by the program's
    // rule, as on Linux.
    int64_t utc = 0;
    if (!LocalToInstant(LocalFieldsToSeconds(f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second), OffsetAt, utc))
        return 5;
    uint64_t units = static_cast<uint64_t>(utc + FileTimeEpoch) * FileTimeUnits;
    FILETIME written{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
    return SetFileTime(h, nullptr, nullptr, &written) ? 0 : 5;
}
