// The console device, standard output and the end of the run.
//
// Con is "CON" opened for writing, so messages reach the screen whatever
// standard output is redirected to. Standard output is handle 1, written as
// the core hands it over from its buffer (256 bytes here, a .COM counts its
// bytes); a short write (a full disk) is a failed one.
#include "platform/core_services.h"
#include "platform/dos/dos_call.h"
#include "platform/dos_services.h"

namespace {

Handle ConHandle = 0;
bool ConOpen = false;

char OutBytes[256];

// True when all `size` bytes were written.
bool WriteHandle(Handle file, const char* data, uint16_t size) {
    DosRegs r;
    r.ax = 0x4000;
    r.bx = file;
    r.cx = size;
    r.dx = Offset(data);
    return !DosCall(r) && r.ax == size;
}

}  // namespace

uint16_t OpenCon() {
    static const char name[] = "CON";
    DosRegs r;
    r.ax = 0x3D01;  // write only
    r.dx = Offset(name);
    if (DosCall(r)) return r.ax;
    ConHandle = r.ax;
    ConOpen = true;
    return 0;
}

void ConWrite(TextView text) {
    // The console is the message channel: a failure to show a message has
    // nowhere to be reported.
    if (ConOpen) WriteHandle(ConHandle, text.data, text.size);
}

// The console's code page is the program's own.
void ConWriteOwn(TextView text) { ConWrite(text); }

void CloseCon() {
    if (!ConOpen) return;
    ConOpen = false;
    DosRegs r;
    r.ax = 0x3E00;
    r.bx = ConHandle;
    DosCall(r);
}

OutBuffer StdOutBuffer() { return OutBuffer{OutBytes, sizeof OutBytes}; }

bool WriteStdOut(const char* data, uint16_t size) { return WriteHandle(StdOutHandle, data, size); }

bool StdOutIsConsole() {
    // IOCTL 4400h, the device information of handle 1: bit 7 set for a
    // device, and then bit 1 for the console's output.
    DosRegs r;
    r.ax = 0x4400;
    r.bx = StdOutHandle;
    if (DosCall(r)) return false;
    return (r.dx & 0x82) == 0x82;
}

TextView LineEnd() { return TextView("\r\n", 2); }

void Halt(ExitCode code) {
    code = StdOutFinish(code);
    CloseCon();
    DosRegs r;
    r.ax = static_cast<uint16_t>(0x4C00 | static_cast<uint8_t>(code));
    DosCall(r);
    // DOS does not come back from 4Ch.
    __builtin_unreachable();
}
