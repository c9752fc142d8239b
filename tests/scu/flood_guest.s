! Boot image that keeps SCU sources firing while the processor masks every interrupt: SR mask 15,
! V-Blank-Out, SMPC and DMA-Iligal open in the SCU, VDP1 EDSR with its bit 1 set, and the three
! status bits written again on every turn of the loop.
    .text
    .global start
    .org 0
    .long start
    .long 0x06100000

    .org 0x1000
start:
    mov.l masked, r0
    ldc r0, sr
    mov.l edsr, r1
    mov.w ones, r0
    mov.w r0, @r1
    mov.l ims, r1
    mov.l open, r0
    mov.l r0, @r1
    mov.l ist, r2
    mov.l fire, r3
loop:
    bra loop
    mov.l r3, @r2

ones:
    .word 0xFFFF
    .align 2
masked:
    .long 0x000000F0
edsr:
    .long 0x25D00010
ims:
    .long 0x25FE00A0
open:
    .long 0x0000AF7D
ist:
    .long 0x25FE00A4
fire:
    .long 0x00001082
