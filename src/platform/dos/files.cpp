// Files through DOS handles: open (3Dh), close (3Eh), read (3Fh) and the
// time stamp (5700h get, 5701h set). Errors are DOS's own numbers, or for a
// critical error the number DOS gives it (see DosCall).
#include "platform/dos/dos_call.h"
#include "platform/dos_services.h"

namespace {

// A DOS path is NUL-terminated. No caller passes more than 79 characters: a
// word is at most Limits().Word (80) characters, its command character among
// them, and a longer word that names a file is refused; LastFile keeps such a
// name. A longer name would still be cut at 80, never written past Z.
struct AsciiZ {
    char Z[81];
    explicit AsciiZ(TextView name) {
        uint8_t n = name.size < 80 ? name.size : 80;
        for (uint8_t i = 0; i < n; ++i) Z[i] = name.data[i];
        Z[n] = '\0';
    }
};

// 512 bytes a level: the whole nesting depth takes 4 KiB of the 64 KiB.
constexpr uint16_t ReadBufferSize = 512;
char ReadBuffers[CommandFileLevels][ReadBufferSize];

}  // namespace

ReadBuffer CommandFileBuffer(uint8_t depth) { return ReadBuffer{ReadBuffers[depth], ReadBufferSize}; }

OpenResult OpenFile(FileName name, OpenMode mode) {
    AsciiZ path(name.Name);
    DosRegs r;
    r.ax = mode == OpenMode::Read ? 0x3D00 : 0x3D02;
    r.dx = Offset(path.Z);
    if (DosCall(r)) return OpenResult{0, r.ax};
    return OpenResult{r.ax, 0};
}

uint16_t CloseFile(Handle file) {
    DosRegs r;
    r.ax = 0x3E00;
    r.bx = file;
    return DosCall(r) ? r.ax : 0;
}

bool IsDevice(Handle file) {
    // IOCTL 4400h: bit 7 of DX is set for a device.
    DosRegs r;
    r.ax = 0x4400;
    r.bx = file;
    return !DosCall(r) && (r.dx & 0x80) != 0;
}

ReadResult ReadFile(Handle file, char* buffer, uint16_t size) {
    DosRegs r;
    r.ax = 0x3F00;
    r.bx = file;
    r.cx = size;
    r.dx = Offset(buffer);
    if (DosCall(r)) return ReadResult{0, r.ax};
    return ReadResult{r.ax, 0};
}

StampResult GetFileStamp(Handle file) {
    DosRegs r;
    r.ax = 0x5700;
    r.bx = file;
    if (DosCall(r)) return StampResult{0, r.ax};
    // DX the date, CX the time.
    return StampResult{(static_cast<uint32_t>(r.dx) << 16) | r.cx, 0};
}

uint16_t SetFileStamp(Handle file, uint32_t stamp) {
    DosRegs r;
    r.ax = 0x5701;
    r.bx = file;
    r.cx = static_cast<uint16_t>(stamp);
    r.dx = static_cast<uint16_t>(stamp >> 16);
    return DosCall(r) ? r.ax : 0;
}
