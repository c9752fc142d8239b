! TRAPA through a vector table at 0x06005000, back with RTE.
    .include "macros.inc"
    .text
start:
    LI      r0, 0x06005000
    ldc     r0, vbr
    LI      r15, 0x06003000
    mov     #0x21, r0
    ldc     r0, sr
trap:
    trapa   #0x20
    mov     #7, r7
    sleep
    .align 2
handler:
    mov     #1, r1
    stc     sr, r2
    rte
    nop
    .org 0x1080
    .long   handler
