| Straight-line routines for the interpreter's dispatch, exception and interrupt tests,
| linked at 0x1000; each starts at a fixed offset.
        .text
        .global _start
_start:
nops:                           | 0x1000
        nop
        nop
        nop
        nop
        move.l  (%a1),%d1
        nop
        nop

        .org    0x100           | 0x1100: a word that no instruction accepts
        .word   0x0e00
        nop

        .org    0x200           | 0x1200
        trap    #5
        nop

        .org    0x300           | 0x1300: privileged in user mode
        ori.w   #0x0700,%sr
        nop

        .org    0x400           | 0x1400: lowers the mask to 0
        andi.w  #0xf8ff,%sr
        nop

        .org    0x500           | 0x1500
        stop    #0x2000
        nop

        .org    0x600           | 0x1600
        reset
        nop

        .org    0x700           | 0x1700: exception handler
        nop
        nop
        rte

        .org    0x800           | 0x1800: a write whose callback requests an interrupt
        move.w  %d0,(%a0)
        nop
        nop

        .org    0x900           | 0x1900
        move.l  %d1,%d2
        nop
        nop

        .org    0xa00           | 0x1a00
        rte

        .org    0xb00           | 0x1b00: sets T
        eori.w  #0x8000,%sr
        nop
        nop
