// The start of TEMPORAX.COM and the Ctrl-C / Ctrl-Break handler.
//
// DOS enters at offset 100h with CS = DS = ES = SS = the PSP and gives the
// program the largest free memory block. The start moves the stack to the end
// of the program's own memory, zeroes the BSS, shrinks the block to what the
// program uses (int 21h 4Ah) so that a child can be run, runs the
// constructors, takes the Ctrl-C vector and enters the core.
#include "interp/program.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/vectors.h"
#include "platform/dos_services.h"

extern "C" [[noreturn]] void DosStart();

asm(R"(
    .section .startup,"ax",@progbits
    .globl _start
_start:
    cld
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
9:  movw $NoMemoryText, %dx
    movb $0x09, %ah
    int $0x21
    # DOS error 8: insufficient memory.
    movw $0x4c08, %ax
    int $0x21

    .section .rodata.NoMemoryText,"a",@progbits
NoMemoryText:
    .ascii "Not enough memory\r\n$"

    # Ctrl-C and Ctrl-Break end the run at once with exit code 255; nothing
    # further is written.
    .section .text.DosBreakHandler,"ax",@progbits
    .globl DosBreakHandler
DosBreakHandler:
    movw $0x4cff, %ax
    int $0x21
)");

extern "C" void DosStart() {
    TakeBreakVector();
    ProgramMain();
}
