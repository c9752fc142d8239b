| The sound CPU's test program, linked at 0 of the sound memory. The SH-2 boot code copies it
| and then writes the reset PC that the test picks into the long at 4.
        .text
        .global _start
_start:
        .long   0x1000                  | supervisor stack
        .long   main                    | reset PC

        .org    0x80                    | TRAP #0 leads out of the sound memory
        .long   0x200000

        .org    0x400
main:
        move.l  #0x12345678,0x3000.w
        move.l  0x200000,0x3004.w        | above the sound memory: all ones
        move.l  #0xaaaa5555,0x200010    | dropped
        move.l  %a7,0x3008.w
        stop    #0x2700

        .org    0x500
resets:
        reset
        move.w  #1,0x300c.w

        .org    0x600
leaves:
        trap    #0

        .org    0x700
counts:
        .rept   200
        addi.w  #1,0x3010.w
        .endr
        stop    #0x2700
