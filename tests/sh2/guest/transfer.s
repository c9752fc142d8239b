! Loads and stores with displacements, GBR and PC-relative operands, and the stack forms
! of STC/STS/LDC/LDS.
    .include "macros.inc"
    .text
start:
    BEGIN
    mova    data, r0
    mov     r0, r1
    mov.b   @(1, r1), r0        ! byte 0x81, sign-extended
    SAVE    r0
    mov.w   @(4, r1), r0        ! word at data+4
    SAVE    r0
    mov.l   @(4, r1), r2        ! long at data+4
    SAVE    r2
    ldc     r1, gbr
    mov.b   @(3, gbr), r0
    SAVE    r0
    mov.w   @(6, gbr), r0       ! word at data+6
    SAVE    r0
    mov.l   @(8, gbr), r0       ! long at data+8
    SAVE    r0
    mov.w   wordlit, r3         ! PC-relative word, sign-extended
    SAVE    r3
    mov     r1, r6
    mov.b   @r6+, r7            ! post-increment byte load
    SAVE    r7
    SAVE    r6
    ! stores into 0x06010800..0x0601080F
    LI      r5, 0x06010800
    LI      r0, 0xA1B2C3D4
    mov.b   r0, @(1, r5)
    mov.w   r0, @(2, r5)
    mov.l   r0, @(4, r5)
    ldc     r5, gbr
    mov.b   r0, @(8, gbr)
    mov.w   r0, @(10, gbr)
    mov.l   r0, @(12, gbr)
    ! stack forms
    LI      r1, 0x11111111
    lds     r1, pr
    LI      r15, 0x06003000
    sts.l   pr, @-r15
    stc.l   gbr, @-r15
    mov     #0, r2
    lds     r2, pr
    ldc.l   @r15+, vbr
    lds.l   @r15+, macl
    stc     vbr, r3
    SAVE    r3
    sts     macl, r3
    SAVE    r3
    SAVE    r15
    sett
    movt    r4
    SAVE    r4
    clrmac
    sts     macl, r4
    SAVE    r4
    sleep

    .align 2
data:
    .byte   0x7F, 0x81, 0x00, 0x42
    .word   0x8002, 0x1234
    .long   0xDEADBEEF
wordlit:
    .word   0x9000
