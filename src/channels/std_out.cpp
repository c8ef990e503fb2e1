#include "channels/std_out.h"

#include "channels/run_error.h"
#include "platform/dos_services.h"

StdOutRecord StdOut;

namespace {

// Writes out what the buffer holds; false when the write fails now or failed
// before.
bool Drain() {
    if (StdOut.Broken) return false;
    bool ok = StdOut.Filled == 0 || WriteStdOut(StdOut.Data, StdOut.Filled);
    StdOut.Filled = 0;
    if (!ok) {
        // No room from now on: every later text goes the slow way, which
        // refuses it.
        StdOut.Broken = true;
        StdOut.Size = 0;
    }
    return ok;
}

// Appends the text, writing the buffer out each time it is full; false when
// a write on the way failed, now or before.
[[gnu::noinline]] bool PutAcross(TextView text) {
    if (StdOut.Broken) return false;
    if (StdOut.Data == nullptr) {
        OutBuffer buffer = StdOutBuffer();
        StdOut.Data = buffer.Data;
        StdOut.Size = buffer.Size;
    }
    const char* from = text.data;
    uint16_t left = text.size;
    while (left > 0) {
        uint16_t room = static_cast<uint16_t>(StdOut.Size - StdOut.Filled);
        uint16_t n = left < room ? left : room;
        CopyChars(StdOut.Data + StdOut.Filled, from, n);
        StdOut.Filled = static_cast<uint16_t>(StdOut.Filled + n);
        from += n;
        left = static_cast<uint16_t>(left - n);
        if (StdOut.Filled == StdOut.Size && !Drain()) return false;
    }
    return true;
}

// Most texts fit in the room left, which is the one test: the buffer is
// taken at the first write (till then there is no room), and a broken
// output has none.
inline bool Put(TextView text) {
    if (text.size >= StdOut.Size - StdOut.Filled) return PutAcross(text);
    CopyChars(StdOut.Data + StdOut.Filled, text.data, text.size);
    StdOut.Filled = static_cast<uint16_t>(StdOut.Filled + text.size);
    return true;
}

}  // namespace

void StdOutWrite(TextView text) {
    if (!Put(text)) RunError(ErrWrite, "StdOutWrite");
}

void StdOutFlush() {
    if (!Drain()) RunError(ErrWrite, "StdOutFlush");
}

void StdOutBeforeConsole() {
    if (StdOut.Filled > 0 && StdOutIsConsole()) (void)Drain();
}

void StdOutErrorLine(TextView line) {
    bool written = Put(line) && Drain();
    if (!written || !StdOutIsConsole()) ConWrite(line);
    StdOut.Reported = true;
}

ExitCode StdOutFinish(ExitCode code) {
    if (Drain() || StdOut.Reported) return code;
    // The last of standard output could not be written: the line that says
    // so goes to the console, where it can be seen.
    StdOut.Reported = true;
    Text<80> line;
    RunErrorLine(ErrWrite, "Halt", line);
    ConWrite(line);
    return ErrWrite;
}
