! Sets known register values, then meets an opcode without an instruction form.
    .include "macros.inc"
    .text
start:
    LI      r0, 0x01234567
    LI      r1, 0x89ABCDEF
    mov     #12, r12
    LI      r15, 0x06003000
    LI      r2, 0x11223344
    lds     r2, mach
    ldc     r0, gbr
    mov     #0x13, r3
    ldc     r3, sr
    .word   0xFFFF
