// The console device, standard output and the end of the run.
//
// Con is "CON" opened for writing, so messages reach the screen whatever
// standard output is redirected to. Standard output (handle 1) is kept in a
// small buffer, written out when full, before a child runs and at the end;
// a failed or short write (a full disk) is run-time error 101.
#include "base/run_error.h"
#include "platform/dos/dos_call.h"
#include "platform/dos_services.h"

namespace {

Handle ConHandle = 0;
bool ConOpen = false;

constexpr uint16_t OutCapacity = 256;
char OutBuffer[OutCapacity];
uint16_t OutFilled = 0;
// Set once a write has failed: the run-time error line is then not attempted
// again, and the exit code stays the one reported.
bool OutBroken = false;

// True when all `size` bytes were written.
bool WriteHandle(Handle file, const char* data, uint16_t size) {
    DosRegs r;
    r.ax = 0x4000;
    r.bx = file;
    r.cx = size;
    r.dx = Offset(data);
    return !DosCall(r) && r.ax == size;
}

// Appends what fits; false when a flush on the way failed.
bool Append(TextView text) {
    for (uint8_t i = 0; i < text.size; ++i) {
        if (OutFilled == OutCapacity && !DosFlushOut()) return false;
        OutBuffer[OutFilled++] = text.data[i];
    }
    return true;
}

}  // namespace

bool DosFlushOut() {
    if (OutBroken) return false;
    bool ok = OutFilled == 0 || WriteHandle(StdOutHandle, OutBuffer, OutFilled);
    OutFilled = 0;
    if (!ok) OutBroken = true;
    return ok;
}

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

void CloseCon() {
    if (!ConOpen) return;
    ConOpen = false;
    DosRegs r;
    r.ax = 0x3E00;
    r.bx = ConHandle;
    DosCall(r);
}

void StdOutWrite(TextView text) {
    if (OutBroken || !Append(text)) RunError(ErrWrite, "StdOutWrite");
}

void StdOutWriteRaw(TextView text) {
    if (!OutBroken) Append(text);
}

void StdOutFlush() {
    if (!DosFlushOut()) RunError(ErrWrite, "StdOutFlush");
}

TextView LineEnd() { return TextView("\r\n", 2); }

void Halt(ExitCode code) {
    bool wasBroken = OutBroken;
    if (!DosFlushOut() && !wasBroken) code = ErrWrite;
    CloseCon();
    DosRegs r;
    r.ax = static_cast<uint16_t>(0x4C00 | static_cast<uint8_t>(code));
    DosCall(r);
    // DOS does not come back from 4Ch.
    __builtin_unreachable();
}
