// TXTOOL.COM: what the DOSBox harness needs that a batch file cannot do.
// Built with the same toolchain as TEMPORAX.COM but sharing none of its code,
// so that it checks the program rather than agreeing with it.
//
//   TXTOOL N yyyy mm dd hh mi ss wd   fix the DOS clock and the real-time
//                                     clock (a resident hook on int 21h 2Ah,
//                                     2Ch and int 1Ah 02h, 04h; installed by
//                                     the first call, updated by later ones)
//   TXTOOL S file                     write the stamps passed to int 21h
//                                     5701h since the last call ("handle date
//                                     time" per line, hex) and forget them
//   TXTOOL E file                     write the last child's exit code
//   TXTOOL D file                     write the top-level environment block
//   TXTOOL R base vars                reset the top-level environment block to
//                                     the saved block `base` with the entries
//                                     of `vars` (NAME=value, each NUL-ended)
//                                     put in place of any of the same name
//   TXTOOL C file                     write the text screen: columns, rows,
//                                     cursor column and row, then the
//                                     characters, one byte per cell
//   TXTOOL T file                     write this tool's own command tail
//                                     (how the shell passed a batch line)
//   TXTOOL X tailfile program [free]  run the program with the bytes of
//                                     tailfile as its command tail, as a
//                                     direct child of this tool's parent, and
//                                     end with its exit code; with `free`,
//                                     only that many paragraphs are left
//                                     free for it
//   TXTOOL M file                     write the largest free memory block
//                                     and this tool's own memory block, in
//                                     paragraphs, decimal
//   TXTOOL K keys                     put the keys in the BIOS keyboard
//                                     buffer (int 16h 05h), "~" for Enter
//                                     (scan code 1Ch, CR), "^" for Ctrl-C
//                                     (scan code 2Eh, 03h), so that a program
//                                     reading the console gets them
//
// A failure writes "TXTOOL: " and a reason to the screen and ends with 250.
#include <cstddef>
#include <cstdint>

extern "C" [[noreturn]] void ToolMain();
extern "C" char __bss_end[];

asm(R"(
    .section .startup,"ax",@progbits
    .globl _start
_start:
    cld
    movl $__stack_top, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb
    movw $__paragraphs, %bx
    movb $0x4a, %ah
    int $0x21
    calll ToolMain

    # The resident hook. It answers from its own segment (CS) and chains
    # everything else to the vector it found.
    .code16
    .section .text.Hook,"ax",@progbits
    .globl HookInt21
HookInt21:
    cmpb $0x2a, %ah
    je 1f
    cmpb $0x2c, %ah
    je 2f
    cmpw $0x5701, %ax
    je 3f
    cmpw $0xf154, %ax
    je 4f
    ljmp *%cs:HookOld21
1:  movw %cs:HookDateCx, %cx
    movw %cs:HookDateDx, %dx
    movb %cs:HookWeekday, %al
    iret
2:  movw %cs:HookTimeCx, %cx
    movw %cs:HookTimeDx, %dx
    iret
3:  pushw %si
    movw %cs:HookStampCount, %si
    cmpw $8, %si
    jae 5f
    shlw $1, %si
    shlw $1, %si
    shlw $1, %si
    movw %bx, %cs:HookStamps(%si)
    movw %dx, %cs:HookStamps+2(%si)
    movw %cx, %cs:HookStamps+4(%si)
    incw %cs:HookStampCount
5:  popw %si
    ljmp *%cs:HookOld21
    # The harness's question "is the hook there?": the answer names its segment.
4:  movw $0x54f1, %ax
    movw %cs, %bx
    iret

    .globl HookInt1A
HookInt1A:
    cmpb $0x02, %ah
    je 6f
    cmpb $0x04, %ah
    je 7f
    ljmp *%cs:HookOld1A
6:  movw %cs:HookRtcTimeCx, %cx
    movw %cs:HookRtcTimeDx, %dx
    jmp 8f
7:  movw %cs:HookRtcDateCx, %cx
    movw %cs:HookRtcDateDx, %dx
    # The clock answered: carry clear; the caller's interrupt flag back on.
8:  sti
    clc
    lret $2
    .code16gcc
)");

extern "C" char HookInt21[];
extern "C" char HookInt1A[];
extern "C" {
uint16_t HookOld21[2] = {0, 0};  // offset, segment
uint16_t HookOld1A[2] = {0, 0};
uint16_t HookDateCx = 0, HookDateDx = 0, HookTimeCx = 0, HookTimeDx = 0;
uint8_t HookWeekday = 0;
uint16_t HookRtcTimeCx = 0, HookRtcTimeDx = 0, HookRtcDateCx = 0, HookRtcDateDx = 0;
uint16_t HookStampCount = 0;
uint16_t HookStamps[8 * 4] = {};  // handle, date, time, unused
}

namespace {

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

bool Dos(Regs& r) {
    bool carry;
    asm volatile("pushl %%ebp\n\tint $0x21\n\tpopl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(carry)
                 :
                 : "esi", "edi", "memory");
    return carry;
}

uint16_t Off(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

uint16_t Cs() {
    uint16_t s;
    asm("movw %%cs, %0" : "=r"(s));
    return s;
}

uint8_t Peek(uint16_t seg, uint16_t off) {
    uint8_t v;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(v) : "r"(seg), "r"(uint32_t{off}) : "memory");
    return v;
}

void Poke(uint16_t seg, uint16_t off, uint8_t v) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)" : : "r"(seg), "r"(uint32_t{off}), "q"(v) : "memory");
}

uint16_t PeekW(uint16_t seg, uint16_t off) {
    return static_cast<uint16_t>(Peek(seg, off) | Peek(seg, static_cast<uint16_t>(off + 1)) << 8);
}

void PokeW(uint16_t seg, uint16_t off, uint16_t v) {
    Poke(seg, off, static_cast<uint8_t>(v));
    Poke(seg, static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
}

[[noreturn]] void Exit(uint8_t code) {
    Regs r;
    r.ax = static_cast<uint16_t>(0x4C00 | code);
    Dos(r);
    __builtin_unreachable();
}

void Say(const char* z) {
    uint16_t n = 0;
    while (z[n]) ++n;
    Regs r;
    r.ax = 0x4000;
    r.bx = 2;
    r.cx = n;
    r.dx = Off(z);
    Dos(r);
}

[[noreturn]] void Fail(const char* why) {
    Say("TXTOOL: ");
    Say(why);
    Say("\r\n");
    Exit(250);
}

// --- Arguments: the PSP's tail split at spaces ---------------------------

char Args[8][80];
uint8_t ArgCount = 0;

void SplitTail() {
    uint8_t n = Peek(Cs(), 0x80);
    if (n > 127) n = 127;
    uint8_t i = 0;
    while (i < n && ArgCount < 8) {
        while (i < n && Peek(Cs(), static_cast<uint16_t>(0x81 + i)) <= ' ') ++i;
        if (i >= n) break;
        uint8_t k = 0;
        while (i < n && Peek(Cs(), static_cast<uint16_t>(0x81 + i)) > ' ') {
            if (k < 79) Args[ArgCount][k++] = static_cast<char>(Peek(Cs(), static_cast<uint16_t>(0x81 + i)));
            ++i;
        }
        Args[ArgCount][k] = '\0';
        ++ArgCount;
    }
}

uint16_t Number(const char* z) {
    uint16_t v = 0;
    for (; *z; ++z) {
        if (*z < '0' || *z > '9') Fail("bad number");
        v = static_cast<uint16_t>(v * 10 + (*z - '0'));
    }
    return v;
}

uint8_t Bcd(uint16_t v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

// --- Files ---------------------------------------------------------------

char Buffer[4096];

uint16_t ReadWhole(const char* name, char* into, uint16_t cap) {
    Regs r;
    r.ax = 0x3D00;
    r.dx = Off(name);
    if (Dos(r)) Fail("cannot open input");
    uint16_t h = r.ax;
    uint16_t total = 0;
    for (;;) {
        r = Regs{};
        r.ax = 0x3F00;
        r.bx = h;
        r.cx = static_cast<uint16_t>(cap - total);
        r.dx = Off(into + total);
        if (Dos(r)) Fail("cannot read input");
        if (r.ax == 0 || total + r.ax >= cap) {
            total = static_cast<uint16_t>(total + r.ax);
            break;
        }
        total = static_cast<uint16_t>(total + r.ax);
    }
    r = Regs{};
    r.ax = 0x3E00;
    r.bx = h;
    Dos(r);
    return total;
}

void WriteWhole(const char* name, const char* data, uint16_t size) {
    Regs r;
    r.ax = 0x3C00;
    r.dx = Off(name);
    if (Dos(r)) Fail("cannot create output");
    uint16_t h = r.ax;
    r = Regs{};
    r.ax = 0x4000;
    r.bx = h;
    r.cx = size;
    r.dx = Off(data);
    if (Dos(r) || r.ax != size) Fail("cannot write output");
    r = Regs{};
    r.ax = 0x3E00;
    r.bx = h;
    Dos(r);
}

// --- N: the clock hook ---------------------------------------------------

uint16_t HookSegment() {
    Regs r;
    r.ax = 0xF154;
    Dos(r);
    return r.ax == 0x54F1 ? r.bx : 0;
}

void GetVector(uint8_t n, uint16_t* into) {
    uint16_t seg, off;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=r"(seg), "=b"(off)
                 : "a"(static_cast<uint16_t>(0x3500 | n))
                 : "memory");
    into[0] = off;
    into[1] = seg;
}

void SetVector(uint8_t n, const char* handler) {
    // DS is the tool's own segment, where the handler is.
    Regs r;
    r.ax = static_cast<uint16_t>(0x2500 | n);
    r.dx = Off(handler);
    Dos(r);
}

void SetNow() {
    if (ArgCount != 8) Fail("N wants yyyy mm dd hh mi ss wd");
    uint16_t year = Number(Args[1]), month = Number(Args[2]), day = Number(Args[3]);
    uint16_t hour = Number(Args[4]), minute = Number(Args[5]), second = Number(Args[6]);
    uint16_t weekday = Number(Args[7]);
    // The values, laid out as the hook hands them over.
    uint16_t values[9] = {
        year,
        static_cast<uint16_t>(month << 8 | day),
        static_cast<uint16_t>(hour << 8 | minute),
        static_cast<uint16_t>(second << 8),  // hundredths 0, as a frozen clock has
        static_cast<uint16_t>(Bcd(hour) << 8 | Bcd(minute)),
        static_cast<uint16_t>(Bcd(second) << 8),  // no summer-time flag
        static_cast<uint16_t>(Bcd(year / 100) << 8 | Bcd(year % 100)),
        static_cast<uint16_t>(Bcd(month) << 8 | Bcd(day)),
        weekday,
    };
    uint16_t* slots[9] = {&HookDateCx, &HookDateDx, &HookTimeCx, &HookTimeDx, &HookRtcTimeCx,
                          &HookRtcTimeDx, &HookRtcDateCx, &HookRtcDateDx, nullptr};
    uint16_t seg = HookSegment();
    if (seg != 0) {
        // A resident copy of this same tool: its variables sit at the same offsets.
        for (uint8_t i = 0; i < 8; ++i) PokeW(seg, Off(slots[i]), values[i]);
        Poke(seg, Off(&HookWeekday), static_cast<uint8_t>(weekday));
        Exit(0);
    }
    for (uint8_t i = 0; i < 8; ++i) *slots[i] = values[i];
    HookWeekday = static_cast<uint8_t>(weekday);
    GetVector(0x21, HookOld21);
    GetVector(0x1A, HookOld1A);
    SetVector(0x21, HookInt21);
    SetVector(0x1A, HookInt1A);
    // Stay resident with code and data; the stack above is given back.
    Regs r;
    r.ax = 0x3100;
    r.dx = static_cast<uint16_t>((Off(__bss_end) + 15u) >> 4);
    Dos(r);
    __builtin_unreachable();
}

// --- S: the stamps the hook saw set --------------------------------------

void DumpStamps() {
    uint16_t seg = HookSegment();
    if (seg == 0) Fail("no hook");
    uint16_t count = PeekW(seg, Off(&HookStampCount));
    uint16_t n = 0;
    const char* hex = "0123456789ABCDEF";
    for (uint16_t i = 0; i < count; ++i) {
        for (uint16_t w = 0; w < 3; ++w) {
            uint16_t v = PeekW(seg, static_cast<uint16_t>(Off(HookStamps) + i * 8 + w * 2));
            for (int8_t s = 12; s >= 0; s = static_cast<int8_t>(s - 4)) Buffer[n++] = hex[(v >> s) & 15];
            Buffer[n++] = w == 2 ? '\r' : ' ';
        }
        Buffer[n++] = '\n';
    }
    PokeW(seg, Off(&HookStampCount), 0);
    WriteWhole(Args[1], Buffer, n);
}

// --- E: the last exit code -----------------------------------------------

void WriteExitCode() {
    Regs r;
    r.ax = 0x4D00;
    Dos(r);
    uint8_t code = static_cast<uint8_t>(r.ax);
    char text[4] = {static_cast<char>('0' + code / 100), static_cast<char>('0' + code / 10 % 10),
                    static_cast<char>('0' + code % 10), 0};
    WriteWhole(Args[1], text, 3);
}

// --- M: free memory, and what the tool holds ------------------------------

char* PutNumber(char* at, uint16_t v) {
    char digits[5];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v = static_cast<uint16_t>(v / 10);
    } while (v != 0);
    while (n > 0) *at++ = digits[--n];
    return at;
}

void WriteMemory() {
    Regs r;
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    Dos(r);
    uint16_t largest = r.bx;
    r = Regs{};
    r.ax = 0x6200;
    Dos(r);
    // The block's arena header is the paragraph before the PSP; its size
    // word is at 3.
    uint16_t held = PeekW(static_cast<uint16_t>(r.bx - 1), 3);
    char text[12];
    char* at = PutNumber(text, largest);
    *at++ = ' ';
    at = PutNumber(at, held);
    WriteWhole(Args[1], text, static_cast<uint16_t>(at - text));
}

// --- D, R: the top-level environment -------------------------------------

// The top-level interpreter is the first ancestor whose PSP names itself as
// its parent (PSP:16h).
uint16_t TopPsp() {
    Regs r;
    r.ax = 0x6200;
    Dos(r);
    uint16_t psp = r.bx;
    for (uint8_t i = 0; i < 32; ++i) {
        uint16_t parent = PeekW(psp, 0x16);
        if (parent == psp || parent == 0) return psp;
        psp = parent;
    }
    Fail("no top-level PSP");
}

struct Block {
    uint16_t Segment;
    uint16_t Size;
};

Block TopEnvironment() {
    uint16_t env = PeekW(TopPsp(), 0x2C);
    if (env == 0) Fail("top level without environment");
    uint16_t size = static_cast<uint16_t>(PeekW(static_cast<uint16_t>(env - 1), 3) * 16u);
    if (size > sizeof Buffer) Fail("environment too big");
    return Block{env, size};
}

void DumpEnvironment() {
    Block b = TopEnvironment();
    for (uint16_t i = 0; i < b.Size; ++i) Buffer[i] = static_cast<char>(Peek(b.Segment, i));
    WriteWhole(Args[1], Buffer, b.Size);
}

char Vars[2048];

// The length of an entry's name, up to "=" (or the whole entry).
uint16_t NameLength(const char* e) {
    uint16_t n = 0;
    while (e[n] && e[n] != '=') ++n;
    return n;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Is there an entry in vars[0, size) with the same name, as SET compares
// (without regard to case)?
bool Replaced(const char* entry, uint16_t size) {
    uint16_t len = NameLength(entry);
    for (uint16_t at = 0; at < size;) {
        const char* v = Vars + at;
        uint16_t vlen = NameLength(v);
        if (vlen == len) {
            uint16_t k = 0;
            while (k < len && Upper(v[k]) == Upper(entry[k])) ++k;
            if (k == len) return true;
        }
        while (at < size && Vars[at]) ++at;
        ++at;
    }
    return false;
}

void ResetEnvironment() {
    if (ArgCount != 3) Fail("R wants base vars");
    Block b = TopEnvironment();
    static char base[4096];
    uint16_t baseSize = ReadWhole(Args[1], base, sizeof base);
    uint16_t varsSize = ReadWhole(Args[2], Vars, sizeof Vars);
    uint16_t n = 0;
    auto put = [&](const char* e) {
        uint16_t len = 0;
        while (e[len]) ++len;
        // The entry, its NUL and the block's final NUL must fit.
        if (n + len + 2 > b.Size) Fail("case environment does not fit");
        for (uint16_t k = 0; k <= len; ++k) Buffer[n++] = e[k];
    };
    for (uint16_t at = 0; at < baseSize && base[at];) {
        if (!Replaced(base + at, varsSize)) put(base + at);
        while (at < baseSize && base[at]) ++at;
        ++at;
    }
    for (uint16_t at = 0; at < varsSize;) {
        put(Vars + at);
        while (at < varsSize && Vars[at]) ++at;
        ++at;
    }
    while (n < b.Size) Buffer[n++] = 0;
    for (uint16_t i = 0; i < b.Size; ++i) Poke(b.Segment, i, static_cast<uint8_t>(Buffer[i]));
}

// --- C: the text screen --------------------------------------------------

void DumpScreen() {
    uint8_t cols = Peek(0x40, 0x4A);
    uint8_t rows = static_cast<uint8_t>(Peek(0x40, 0x84) + 1);
    if (rows < 25) rows = 25;
    uint16_t start = PeekW(0x40, 0x4E);
    uint8_t page = Peek(0x40, 0x62);
    uint16_t n = 0;
    Buffer[n++] = static_cast<char>(cols);
    Buffer[n++] = static_cast<char>(rows);
    Buffer[n++] = static_cast<char>(Peek(0x40, static_cast<uint16_t>(0x50 + page * 2)));
    Buffer[n++] = static_cast<char>(Peek(0x40, static_cast<uint16_t>(0x51 + page * 2)));
    if (4u + cols * rows > sizeof Buffer) Fail("screen too big");
    for (uint16_t i = 0; i < static_cast<uint16_t>(cols * rows); ++i)
        Buffer[n++] = static_cast<char>(Peek(0xB800, static_cast<uint16_t>(start + i * 2)));
    WriteWhole(Args[1], Buffer, n);
}

// --- X: a program with a command tail a batch file cannot pass -------------

// Its arguments are on the stack, whatever register convention the rest uses.
extern "C" __attribute__((regparm(0))) uint32_t ToolExec(const char* path, const uint16_t* block);

asm(R"(
    .section .data.ToolExecEsp,"aw",@progbits
ToolExecEsp:
    .long 0
    .section .text.ToolExec,"ax",@progbits
    .globl ToolExec
ToolExec:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %edx
    movl 24(%esp), %ebx
    pushw %ds
    pushw %es
    movl %esp, %cs:ToolExecEsp
    movw $0x4b00, %ax
    int $0x21
    movw %cs, %bx
    cli
    movw %bx, %ss
    movl %cs:ToolExecEsp, %esp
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

void SetPsp(uint16_t psp) {
    Regs r;
    r.ax = 0x5000;
    r.bx = psp;
    Dos(r);
}

// Takes memory until the largest free block holds `free` paragraphs at
// most; DOS gives it back when the tool ends.
void LeaveFree(uint16_t free) {
    for (int tries = 0; tries < 16; ++tries) {
        Regs r;
        r.ax = 0x4800;
        r.bx = 0xFFFF;
        Dos(r);
        uint16_t largest = r.bx;
        if (largest <= free) return;
        r = Regs{};
        r.ax = 0x4800;
        r.bx = static_cast<uint16_t>(largest - free);
        if (Dos(r)) Fail("cannot take memory");
    }
    Fail("memory stays free");
}

void StuffKeys() {
    for (const char* k = Args[1]; *k != 0; ++k) {
        uint16_t key = *k == '~' ? uint16_t{0x1C0D} : *k == '^' ? uint16_t{0x2E03} : static_cast<uint8_t>(*k);
        uint8_t full;
        asm volatile("int $0x16" : "=a"(full) : "a"(uint16_t{0x0500}), "c"(key) : "memory");
        if (full != 0) Fail("the keyboard buffer is full");
    }
}

void RunWithTail() {
    if (ArgCount != 3 && ArgCount != 4) Fail("X wants tailfile program [free]");
    static char tail[130];
    uint16_t n = ReadWhole(Args[1], tail + 1, 127);
    if (n > 126) Fail("tail longer than 126");
    tail[0] = static_cast<char>(n);
    tail[1 + n] = '\r';
    uint16_t seg = Cs();
    uint16_t block[7] = {0, Off(tail), seg, 0x5C, seg, 0x6C, seg};
    // The child is made the parent's child, so that it stands where a batch
    // file's program stands: DOS takes the current PSP as the child's parent,
    // and keeps the caller's SS:SP in that PSP at 2Eh, which the parent still
    // needs for its own child, this tool; it is put back afterwards.
    Regs r;
    r.ax = 0x6200;
    Dos(r);
    uint16_t self = r.bx;
    uint16_t parent = PeekW(self, 0x16);
    uint16_t saved[2] = {PeekW(parent, 0x2E), PeekW(parent, 0x30)};
    if (ArgCount == 4) LeaveFree(Number(Args[3]));
    SetPsp(parent);
    uint32_t error = ToolExec(Args[2], block);
    SetPsp(self);
    PokeW(parent, 0x2E, saved[0]);
    PokeW(parent, 0x30, saved[1]);
    if (error != 0) Fail("cannot run the program");
    r = Regs{};
    r.ax = 0x4D00;
    Dos(r);
    Exit(static_cast<uint8_t>(r.ax));
}

void WriteTail() {
    uint8_t n = Peek(Cs(), 0x80);
    if (n > 127) n = 127;
    for (uint8_t i = 0; i < n; ++i) Buffer[i] = static_cast<char>(Peek(Cs(), static_cast<uint16_t>(0x81 + i)));
    WriteWhole(Args[1], Buffer, n);
}

}  // namespace

extern "C" void ToolMain() {
    SplitTail();
    if (ArgCount < 2) Fail("no action");
    switch (Upper(Args[0][0])) {
    case 'N': SetNow(); break;
    case 'S': DumpStamps(); break;
    case 'E': WriteExitCode(); break;
    case 'D': DumpEnvironment(); break;
    case 'R': ResetEnvironment(); break;
    case 'C': DumpScreen(); break;
    case 'X': RunWithTail(); break;
    case 'T': WriteTail(); break;
    case 'K': StuffKeys(); break;
    case 'M': WriteMemory(); break;
    default: Fail("unknown action");
    }
    Exit(0);
}
