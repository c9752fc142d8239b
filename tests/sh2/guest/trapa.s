! TRAPA through a vector table at 0x06005000, back with RTE. At 0x100: TRAPA in a delay slot,
! a slot-illegal instruction (vector 6).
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
    .org 0x100
slot_test:
    LI      r15, 0x06003000
    mov     #0, r1
    mov     #0, r5
    mov     #0, r6
    mov     #0, r9
branch:
    bra     far
    trapa   #0x20
    mov     #9, r9
    sleep
far:
    mov     #5, r5
    sleep
    .align 2
slot_handler:
    mov     #6, r6
    sleep
    .org 0x1018
    .long   slot_handler
    .org 0x1080
    .long   handler
