// The program's parameters, its own environment and running a child.
//
// The parameters are the PSP's command tail at 80h (a length byte, then at
// most 127 bytes), split at runs of bytes 00h to 20h; there is no quoting.
// The own environment is the block whose segment the PSP holds at 2Ch:
// NAME=value entries, each ended by a NUL, the last followed by another NUL.
#include "platform/dos/dos_call.h"
#include "platform/dos_services.h"
#include "platform/dos_structures.h"

namespace {

constexpr uint8_t MaxTail = 127;

// The separators of the command tail: space, TAB and every control byte.
constexpr bool IsSeparator(uint8_t c) { return c <= 0x20; }

uint8_t TailByte(uint8_t i) { return MemReadByte(OwnSegment(), static_cast<uint16_t>(PspTail + i)); }

uint8_t TailLength() {
    uint8_t n = MemReadByte(OwnSegment(), PspTailLength);
    return n < MaxTail ? n : MaxTail;
}

// Calls `each(start, length)` for the parameters in order until it answers true.
template <typename Each>
void ForEachParam(Each each) {
    uint8_t n = TailLength();
    uint8_t i = 0;
    while (i < n) {
        while (i < n && IsSeparator(TailByte(i))) ++i;
        uint8_t start = i;
        while (i < n && !IsSeparator(TailByte(i))) ++i;
        if (i > start && each(start, static_cast<uint8_t>(i - start))) return;
    }
}

uint16_t WordAt(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(MemReadByte(segment, offset) | MemReadByte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

}  // namespace

uint8_t ParamCount() {
    uint8_t count = 0;
    ForEachParam([&](uint8_t, uint8_t) {
        ++count;
        return false;
    });
    return count;
}

void ParamStr(uint8_t i, Text<255>& out) {
    out.Clear();
    uint8_t seen = 0;
    ForEachParam([&](uint8_t start, uint8_t length) {
        if (++seen != i) return false;
        for (uint8_t k = 0; k < length; ++k) out.Append(static_cast<char>(TailByte(static_cast<uint8_t>(start + k))));
        return true;
    });
}

void OwnEnvVar(TextView name, Text<255>& value) {
    value.Clear();
    Text<31> key;
    for (uint8_t i = 0; i < name.size && i < key.Capacity; ++i) key.Append(UpperAscii(name[i]));
    uint16_t env = WordAt(OwnSegment(), PspEnvironment);
    if (env == 0) return;
    // The scan stays inside the block the arena header gives it; a block
    // without a valid header is read to the end of its segment at most.
    uint32_t limit = 0x10000;
    uint8_t signature = MemReadByte(static_cast<uint16_t>(env - 1), McbKind);
    if (signature == 'M' || signature == 'Z') {
        uint32_t size = static_cast<uint32_t>(WordAt(static_cast<uint16_t>(env - 1), McbParagraphs)) * BytesPerParagraph;
        if (size < limit) limit = size;
    }
    uint32_t at = 0;
    while (at < limit && MemReadByte(env, static_cast<uint16_t>(at)) != 0) {
        // One entry: does its name, up to "=", equal the key?
        uint32_t p = at;
        uint8_t k = 0;
        bool same = true;
        for (; p < limit; ++p) {
            uint8_t c = MemReadByte(env, static_cast<uint16_t>(p));
            if (c == '=' || c == 0) break;
            if (k >= key.Size() || static_cast<char>(c) != key[k]) same = false;
            ++k;
        }
        bool found = same && k == key.Size() && p < limit && MemReadByte(env, static_cast<uint16_t>(p)) == '=';
        if (found) ++p;
        for (; p < limit; ++p) {
            uint8_t c = MemReadByte(env, static_cast<uint16_t>(p));
            if (c == 0) break;
            if (found) value.Append(static_cast<char>(c));
        }
        if (found) return;
        at = p + 1;
    }
}

// int 21h 4B00h in assembly: DOS 2 loses every register but CS:IP across the
// call, so SS:SP (the whole of ESP), DS and ES are restored by hand from a
// copy kept in the code segment. Returns 0, or the DOS error number.
// Its arguments are on the stack, whatever register convention the rest uses.
extern "C" __attribute__((regparm(0))) uint32_t DosExec(const char* path, const uint16_t* block);

asm(R"(
    .section .data.DosExecEsp,"aw",@progbits
DosExecEsp:
    .long 0

    .section .text.DosExec,"ax",@progbits
    .globl DosExec
DosExec:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %edx
    movl 24(%esp), %ebx
    pushw %ds
    pushw %es
    movl %esp, %cs:DosExecEsp
    movw $0x4b00, %ax
    int $0x21
    # The carry and AX stay as DOS left them until the test below.
    movw %cs, %bx
    cli
    movw %bx, %ss
    movl %cs:DosExecEsp, %esp
    sti
    popw %es
    popw %ds
    # The compiled code counts on a clear direction flag.
    cld
    jc 1f
    xorw %ax, %ax
1:  movzwl %ax, %eax
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
)");

void RunProgram(TextView path, TextView tail) {
    char pathZ[80];
    uint8_t n = path.size < 79 ? path.size : 79;
    for (uint8_t i = 0; i < n; ++i) pathZ[i] = path.data[i];
    pathZ[n] = '\0';
    // The tail: a length byte, at most 126 characters, then a carriage return.
    char tailBuf[128];
    uint8_t t = tail.size < 126 ? tail.size : 126;
    tailBuf[0] = static_cast<char>(t);
    for (uint8_t i = 0; i < t; ++i) tailBuf[1 + i] = tail.data[i];
    tailBuf[1 + t] = '\r';
    // Blank file control blocks: drive 0, an empty name.
    static const char blankFcb[16] = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 0, 0, 0};
    uint16_t seg = OwnSegment();
    // Environment 0: the child gets a copy of the program's own.
    uint16_t block[7] = {0, Offset(tailBuf), seg, Offset(blankFcb), seg, Offset(blankFcb), seg};
    // What the program wrote so far comes before what the child writes.
    StdOutFlush();
    // The child's result is not examined.
    DosExec(pathZ, block);
}
