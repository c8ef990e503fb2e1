// The start of TEMPORAX.COM and the Ctrl-C / Ctrl-Break handler.
//
// On an 8086, 8088 or 286 the start ends at once with " TEMPORAX: needs a
// 386 or later" and exit code 9, before any 32-bit instruction; too little
// free memory ends it with " TEMPORAX: Not enough memory" and exit code 8.
//
// DOS enters at offset 100h with CS = DS = ES = SS = the PSP and gives the
// program the largest free memory block. The start moves the stack to the end
// of the program's own memory, zeroes the BSS, shrinks the block to what the
// program uses (int 21h 4Ah) so that a child can be run, runs the
// constructors, takes the Ctrl-C and critical-error vectors and enters the
// core.
#include "platform/core_services.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/vectors.h"
#include "platform/dos_services.h"

extern "C" [[noreturn]] void DosStart();

asm(R"(
    .section .startup,"ax",@progbits
    # The exit codes NoMemoryExitCode, NoCpuExitCode and BreakExitCode are
    # set from ExitCode in DosStart below.
    .globl _start
_start:
    cld
    # The compiled code needs a 386. The test uses 8086 instructions only,
    # with explicit 16-bit operands and short jumps: FLAGS bits 12 to 15 stay
    # set on an 8086 or 8088 and stay clear on a 286 in real mode.
    pushfw
    popw %ax
    andw $0x0fff, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xf000, %ax
    cmpw $0xf000, %ax
    je 7f
    orw $0xf000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    testw $0xf000, %ax
    jnz 3f
7:  movw $NoCpuText, %dx
    movw $NoCpuEnd - NoCpuText, %cx
    movw $0x4c00 + NoCpuExitCode, %si
    jmp 5f
    # The test for 8086-only instructions checks the code up to here, and
    # from StartMessage to StartMessageEnd.
    .globl CpuChecked
CpuChecked:
3:
    # PSP:02h is the segment just past the block DOS gave the program.
    movw %cs, %ax
    movw 2, %bx
    subw %ax, %bx
    cmpw $__paragraphs, %bx
    jb 9f
    movl $__stack_top, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb
    # ES is the PSP: keep only the program's own paragraphs.
    movw $__paragraphs, %bx
    movb $0x4a, %ah
    int $0x21
    movw $__init_array_start, %si
1:  cmpw $__init_array_end, %si
    jae 2f
    movl (%si), %eax
    calll *%eax
    addw $4, %si
    jmp 1b
2:  calll DosStart
    # DOS error 8: insufficient memory; also where a child of ! kept the
    # memory the run needs back (process.cpp).
    .globl DosNoMemory
DosNoMemory:
9:  movw $NoMemoryText, %dx
    movw $NoMemoryEnd - NoMemoryText, %cx
    movw $0x4c00 + NoMemoryExitCode, %si
    # The message goes to handle 2, the console, which a batch file's ">"
    # does not redirect; then the exit code in SI's low byte.
    .globl StartMessage
StartMessage:
5:  movw $2, %bx
    movb $0x40, %ah
    int $0x21
    movw %si, %ax
    int $0x21
    .globl StartMessageEnd
StartMessageEnd:

    .section .rodata.NoMemoryText,"a",@progbits
NoMemoryText:
    .ascii " TEMPORAX: Not enough memory\r\n"
NoMemoryEnd:
NoCpuText:
    .ascii " TEMPORAX: needs a 386 or later\r\n"
NoCpuEnd:

    # Ctrl-C and Ctrl-Break end the run at once with exit code 255, wherever
    # DOS meets them (a read of the keyboard, a write to the console, any
    # call with BREAK ON). DOS calls the handler on the program's own stack
    # and allows every DOS call in it. DS may be another segment (the break
    # can come while a vector is set); SP is the program's, and the compiled
    # code addresses the stack through all of ESP.
    .section .text.DosBreakHandler,"ax",@progbits
    .globl DosBreakHandler
DosBreakHandler:
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movzwl %sp, %esp
    cld
    sti
    calll DosBreak

    # A critical error (a write-protected disk, a drive without a disk)
    # answers Fail: the DOS call fails and the run stops with its run-time
    # error, with no "Abort, Retry, Ignore, Fail?" to hold up an unattended
    # batch file. The low byte of DI is the error (0 write-protected, 2 not
    # ready, ... 0Fh); DOS numbers these 19 to 34, and DosCall reports that
    # number, since what the failed call returns varies (83, or 3 or 6 on
    # FreeDOS). DS is DOS's own here.
    .section .text.DosCriticalHandler,"ax",@progbits
    .globl DosCriticalHandler
DosCriticalHandler:
    movw %di, %ax
    andb $0x0f, %al
    addb $19, %al
    movb %al, %cs:DosCriticalError
    movb $3, %al
    iretw

    .section .data.DosCriticalError,"aw",@progbits
    .globl DosCriticalError
DosCriticalError:
    .byte 0
)");

// What the run already wrote stays written: the buffered output goes out
// through the same end as every other, with the break's exit code.
extern "C" [[noreturn, gnu::used, gnu::noinline]] void DosBreak() { Halt(ExitCode::Break); }

extern "C" void DosStart() {
    // The start above ends with these before any C++ runs; the assembler
    // takes the values from here, which emits no code.
    asm(".set NoMemoryExitCode, %c0\n\t.set NoCpuExitCode, %c1"
        :
        : "i"(int{static_cast<uint8_t>(ExitCode::NoMemory)}), "i"(int{static_cast<uint8_t>(ExitCode::NoCpu)}));
    TakeVectors();
    ProgramMain();
}
