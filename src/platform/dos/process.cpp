// The program's parameters, its own environment and running a child.
//
// The parameters are the PSP's command tail at 80h (a length byte, then at
// most 127 bytes), split at runs of bytes 00h to 20h; there is no quoting.
// The own environment is the block whose segment the PSP holds at 2Ch:
// NAME=value entries, each ended by a NUL, the last followed by another NUL.
#include "platform/core_services.h"
#include "platform/dos/dos_call.h"
#include "platform/dos_services.h"
#include "platform/dos_structures.h"

namespace {

constexpr uint8_t MaxTail = 127;

// The separators of the command tail: space, TAB and every control byte.
constexpr bool IsSeparator(uint8_t c) { return c <= 0x20; }

// The PSP is the program's own segment, which DS names for the whole run
// (tiny model): its bytes are near data, read without a far access. The
// offset goes through an empty asm, so that no constant address reaches the
// compiler's bounds checks.
const uint8_t* Psp() {
    const uint8_t* p;
    asm("" : "=r"(p) : "0"(static_cast<uintptr_t>(0)));
    return p;
}

uint8_t TailByte(uint8_t i) { return Psp()[PspTail + i]; }

uint8_t TailLength() {
    uint8_t n = Psp()[PspTailLength];
    return n < MaxTail ? n : MaxTail;
}

// Finds parameter i (1-based): its start and length; a length of 0 when the
// tail has fewer parameters. With i = 0 it counts them all, in `start`.
uint8_t FindParam(uint32_t i, uint8_t& start) {
    uint8_t n = TailLength();
    uint8_t at = 0;
    uint16_t seen = 0;
    while (at < n) {
        while (at < n && IsSeparator(TailByte(at))) ++at;
        uint8_t from = at;
        while (at < n && !IsSeparator(TailByte(at))) ++at;
        if (at > from && ++seen == i) {
            start = from;
            return static_cast<uint8_t>(at - from);
        }
    }
    start = static_cast<uint8_t>(seen);
    return 0;
}

}  // namespace

uint32_t ParamCount() {
    uint8_t count;
    FindParam(0, count);
    return count;
}

bool ParamStr(uint32_t i, Text<255>& out) {
    out.Clear();
    uint8_t start;
    uint8_t length = FindParam(i, start);
    for (uint8_t k = 0; k < length; ++k) out.Append(static_cast<char>(TailByte(static_cast<uint8_t>(start + k))));
    return true;
}

// int 21h 4B00h in assembly: DOS 2 loses every register but CS:IP across the
// call, so SS:SP (the whole of ESP), DS and ES are restored by hand from a
// copy kept in the data. Returns 0, or the DOS error number.
// Its arguments are on the stack, whatever register convention the rest uses.
//
// While the child runs, the program keeps only what its return needs: its
// code, data and BSS, and the live part of its stack, [SP, __stack_top). The
// stack's idle part lies below the live one, in the middle of the block, so
// the live part is copied down to just past the BSS, the block shrunk to end
// a little above that copy (ExecScratch: the stack DOS and the break handler
// use meanwhile), and after the child the block grown back and the live part
// copied back to its own addresses, where every frame's pointers still
// point. The path and the parameter block, and what the block points to,
// must not lie on the stack, which DOS no longer leaves to the program. Interrupts are off while the stack is being copied: nothing may
// push onto it then. A child that stayed resident in the memory the block
// gave up leaves no room to grow back into: the run then ends as a start
// without memory does (exit code 8), since its frames cannot be put back.
extern "C" __attribute__((regparm(0))) uint32_t DosExec(const char* path, const uint16_t* block);

asm(R"(
    .set ExecScratch, 512
    .section .data.DosExec,"aw",@progbits
DosExecEsp:
    .long 0
DosExecSp:
    .word 0
DosExecLive:
    .word 0

    .section .text.DosExec,"ax",@progbits
    .globl DosExec
DosExec:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %edx
    movl 24(%esp), %ebp
    pushw %ds
    pushw %es
    # DS is the PSP until the child; ES is made so.
    movl %esp, DosExecEsp
    # The live stack down to the end of the BSS.
    movw %ds, %ax
    movw %ax, %es
    movw %sp, %si
    movw $__stack_top, %cx
    subw %si, %cx
    movw %cx, DosExecLive
    movw $__bss_end, %di
    cli
    rep movsb
    addw $ExecScratch, %di
    movw %di, %sp
    sti
    movw %di, DosExecSp
    # Keep the paragraphs up to the scratch stack's top.
    addw $15, %di
    shrw $4, %di
    movw %di, %bx
    movb $0x4a, %ah
    int $0x21
    movw %bp, %bx
    movw $0x4b00, %ax
    int $0x21
    # The carry and AX stay as DOS left them until the test below.
    movw %cs, %bx
    cli
    movw %bx, %ss
    movw %cs:DosExecSp, %sp
    sti
    movw %bx, %ds
    movw %bx, %es
    # The compiled code counts on a clear direction flag.
    cld
    jc 1f
    xorw %ax, %ax
1:  movw %ax, %bp
    movw $__paragraphs, %bx
    movb $0x4a, %ah
    int $0x21
    jc DosNoMemory
    # The live stack back, from its last byte down: the copy may overlap it.
    movw DosExecLive, %cx
    movw $__bss_end - 1, %si
    addw %cx, %si
    movw $__stack_top - 1, %di
    cli
    std
    rep movsb
    cld
    movl DosExecEsp, %esp
    sti
    popw %es
    popw %ds
    movzwl %bp, %eax
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
)");

// What int 21h 4B00h takes: a path of 79 characters, 80 bytes with its zero,
// and a tail of 126, 128 bytes with its length byte and CR.
constexpr uint8_t MaxProgramPath = 79;
constexpr uint8_t MaxCommandTail = 126;

PlatformLimits Limits() { return PlatformLimits{80, MaxProgramPath, MaxCommandTail}; }

TextView DefaultInterpreter() { return TextView(); }

// Static, not on the stack: DosExec gives up the stack's place while DOS
// reads them.
static char ExecPath[MaxProgramPath + 1];
static char ExecTail[MaxCommandTail + 2];
static uint16_t ExecBlock[7];

uint16_t RunProgram(TextView path, TextView tail) {
    char* pathZ = ExecPath;
    uint8_t n = path.size < MaxProgramPath ? path.size : MaxProgramPath;
    for (uint8_t i = 0; i < n; ++i) pathZ[i] = path.data[i];
    pathZ[n] = '\0';
    // The tail: a length byte, the characters, then a carriage return.
    char* tailBuf = ExecTail;
    uint8_t t = tail.size < MaxCommandTail ? tail.size : MaxCommandTail;
    tailBuf[0] = static_cast<char>(t);
    for (uint8_t i = 0; i < t; ++i) tailBuf[1 + i] = tail.data[i];
    tailBuf[1 + t] = '\r';
    // Blank file control blocks: drive 0, an empty name.
    static const char blankFcb[16] = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 0, 0, 0};
    uint16_t seg = OwnSegment();
    // Environment 0: the child gets a copy of the program's own.
    uint16_t* block = ExecBlock;
    const uint16_t fields[7] = {0, Offset(tailBuf), seg, Offset(blankFcb), seg, Offset(blankFcb), seg};
    for (uint8_t i = 0; i < 7; ++i) block[i] = fields[i];
    // What the program wrote so far comes before what the child writes.
    StdOutFlush();
    // The child's result is not examined; a failure to start it is.
    return static_cast<uint16_t>(DosExec(pathZ, block));
}
