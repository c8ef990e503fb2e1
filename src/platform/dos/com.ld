/* TEMPORAX.COM: a tiny-model DOS program. DOS loads the file at offset 100h
   of one segment after the 256-byte program segment prefix, with CS = DS =
   ES = SS; everything the program has (code, constants, data, the zeroed
   BSS and the stack) must fit in that one 64 KiB segment, since g++ -m16
   keeps every pointer as an offset in it. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Command files nest eight deep, each level about 720 bytes of frames
   (a line of 255 characters among them; the link-time optimisation folds
   the commands' own frames into the word's), under the frames of the
   deepest command, about 1.2 KiB: 16 KiB leaves ample room, and memory is
   not short. */
StackSize = 0x4000;

SECTIONS
{
    . = 0x100;
    .text : {
        /* The entry must be the first byte of the file. */
        KEEP(*(.startup))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : {
        *(.data .data.*)
    }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    . = ALIGN(16);
    . += StackSize;
    __stack_top = .;
    /* The program's memory block, in paragraphs, counted from the PSP. */
    __paragraphs = (__stack_top + 15) >> 4;
    /* The stack top stays below 64 KiB: a push only moves SP, and the
       compiler addresses the stack through all of ESP. */

    /DISCARD/ : {
        *(.eh_frame .eh_frame_hdr .note .note.* .comment .fini_array .dtors)
    }
}

ASSERT(__stack_top <= 0xFFF0, "TEMPORAX.COM: code, data, BSS and stack exceed one 64 KiB segment")
