! The division unit and DMA channel 0 as guest code uses them: start a division, read the
! result two instructions later; start a transfer and poll CHCR's TE bit.
    .include "macros.inc"
    .text
start:
    BEGIN
    LI      r1, 0xFFFFFF00
    mov     #3, r0
    mov.l   r0, @r1         ! DVSR = 3
    mov     #-7, r0
    mov.l   r0, @(4, r1)    ! DVDNT = -7: 32/32 division
    mov.l   @(0x14, r1), r2 ! DVDNTL, before any tick
    nop
    mov.l   @(0x14, r1), r3 ! DVDNTL
    mov.l   @(0x10, r1), r4 ! DVDNTH
    mov.l   @(4, r1), r5    ! DVDNT
    SAVE    r2
    SAVE    r3
    SAVE    r4
    SAVE    r5
    ! DMA channel 0: 4 long words 0x06011000 -> 0x06012000
    LI      r1, 0xFFFFFF80
    LI      r0, 0x06011000
    mov.l   r0, @r1         ! SAR0
    LI      r0, 0x06012000
    mov.l   r0, @(4, r1)    ! DAR0
    mov     #4, r0
    mov.l   r0, @(8, r1)    ! TCR0
    LI      r0, 0x00005805
    mov.l   r0, @(12, r1)   ! CHCR0: both increment, long words, IE, DE
    LI      r2, 0xFFFFFFB0
    mov     #1, r0
    mov.l   r0, @r2         ! DMAOR: DME
    mov     #0, r6
poll:
    add     #1, r6
    mov.l   @(12, r1), r0
    tst     #2, r0
    bt      poll
    SAVE    r0
    SAVE    r6
    sleep
