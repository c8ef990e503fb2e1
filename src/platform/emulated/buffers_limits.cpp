// The hosted builds' buffers and limits: a hosted program has memory to
// spare, so the buffer the core writes standard output into and the
// command-file buffers are larger than a .COM's, and a word, a path and a
// command tail are as long as a text holds.
#include "platform/dos_services.h"

namespace {

// A command file is read 16 KiB a piece: a large file takes few reads.
constexpr uint16_t ReadBufferSize = 16384;
// The large buffers start on pages of their own: a run touches the pages it
// fills, not a neighbour's.
alignas(4096) char ReadBuffers[CommandFileLevels][ReadBufferSize];

// A large buffer: a run that writes many lines makes few system calls. Not
// on a page of its own: the static program's link puts it right after the
// small variables (cmake/hot_text.ld), so that the line or two of most runs
// lie on the page those already take.
char OutBytes[32768];

}  // namespace

// A hosted shell hands over words as long as the text that carries them.
PlatformLimits Limits() { return PlatformLimits{255, 255, 255}; }

OutBuffer StdOutBuffer() { return OutBuffer{OutBytes, sizeof OutBytes}; }

ReadBuffer CommandFileBuffer(uint8_t depth) { return ReadBuffer{ReadBuffers[depth], ReadBufferSize}; }
