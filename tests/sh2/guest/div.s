! Real divisions with DIV0U/DIV0S and DIV1. Inputs are pairs in a table; quotients and the
! flags of DIV0S go to the result area.
    .include "macros.inc"
    .text
start:
    BEGIN
    ! unsigned 64/32: r2:r0 / r1 -> r0 (r2 < r1)
    mova    unsigned_cases, r0
    mov     r0, r10
    mov     #4, r11
1:  mov.l   @r10+, r2
    mov.l   @r10+, r0
    mov.l   @r10+, r1
    bsr     udiv64
    nop
    SAVE    r0
    dt      r11
    bf      1b
    ! signed 32/32: r2 / r1 -> r2
    mova    signed_cases, r0
    mov     r0, r10
    mov     #5, r11
2:  mov.l   @r10+, r2
    mov.l   @r10+, r1
    bsr     sdiv32
    nop
    SAVE    r2
    dt      r11
    bf      2b
    ! DIV0S flags for the four sign combinations: save SR & 0x301
    mova    div0s_cases, r0
    mov     r0, r10
    mov     #4, r11
3:  mov.l   @r10+, r2
    mov.l   @r10+, r1
    div0s   r1, r2
    stc     sr, r3
    LI      r4, 0x301
    and     r4, r3
    SAVE    r3
    dt      r11
    bf      3b
    sleep

udiv64:
    div0u
    .rept 32
    rotcl   r0
    div1    r1, r2
    .endr
    rts
    rotcl   r0

sdiv32:
    mov     r2, r3
    rotcl   r3
    subc    r0, r0
    xor     r3, r3
    subc    r3, r2
    div0s   r1, r0
    .rept 32
    rotcl   r2
    div1    r1, r0
    .endr
    rotcl   r2
    rts
    addc    r3, r2

    .align 2
unsigned_cases:
    .long 0x00000000, 0x00000064, 0x00000007   ! 100 / 7
    .long 0x00000001, 0x00000000, 0x00000003   ! 2^32 / 3
    .long 0x00000000, 0xFFFFFFFF, 0x00000001   ! max / 1
    .long 0x12345677, 0x9ABCDEF0, 0x12345678
signed_cases:
    .long 0xFFFFFFF9, 0x00000003   ! -7 / 3
    .long 0x00000064, 0xFFFFFFF9   ! 100 / -7
    .long 0xFFFFFF9C, 0xFFFFFFF9   ! -100 / -7
    .long 0x7FFFFFFF, 0x00000002
    .long 0x00000006, 0x00000003
div0s_cases:
    .long 0x00000001, 0x00000001
    .long 0x80000000, 0x00000001
    .long 0x00000001, 0x80000000
    .long 0x80000000, 0x80000000
