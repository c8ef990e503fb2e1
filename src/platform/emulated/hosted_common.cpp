// The services that the POSIX and the Windows platforms provide alike, since
// nothing in them depends on the OS: the real-time clock, read from the DOS
// clock that each platform gives, the memory the core
// buffers standard output in, and the command-file buffers (a hosted program
// has memory to spare, so both are larger than a .COM's).
#include "platform/dos_services.h"

namespace {

// 0..99 as two BCD digits, as the clock chip keeps them.
uint8_t ToBcd(unsigned v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

// A command file is read 16 KiB a piece: a large file takes few reads.
constexpr uint16_t ReadBufferSize = 16384;
char ReadBuffers[CommandFileLevels][ReadBufferSize];

// A large buffer: a run that writes many lines makes few system calls.
char OutBytes[32768];

}  // namespace

// A hosted shell hands over words as long as the text that carries them.
PlatformLimits Limits() { return PlatformLimits{254, 255, 255}; }

OutBuffer StdOutBuffer() { return OutBuffer{OutBytes, sizeof OutBytes}; }

ReadBuffer CommandFileBuffer(uint8_t depth) { return ReadBuffer{ReadBuffers[depth], ReadBufferSize}; }

// The real-time clock is the same local clock as the DOS clock. A leap second
// is shown as the clock chip would: 60.
RtcDate ReadRtcDate() {
    DosDate d = GetDosDate();
    return RtcDate{ToBcd(d.Year / 100u), ToBcd(d.Year % 100u), ToBcd(d.Month), ToBcd(d.Day)};
}

RtcTime ReadRtcTime() {
    DosTime t = GetDosTime();
    return RtcTime{ToBcd(t.Hour), ToBcd(t.Minute), ToBcd(t.Second)};
}
