! Boot image for the interrupt tests: vector table, a spin loop and one handler per SCU source.
! The loop starts with SR taken from 0x06000008. Each handler appends (vector, SR) to the log at
! 0x06000014 and counts entries at 0x06000010.
    .text
    .global start
    .org 0
    .long start
    .long 0x06100000

    .org 0x100
    .long h40, h41, h42, h43, h44, h45, h46, h47, h48, h49, h4A, h4B, h4C, h4D

    .org 0x1000
start:
    mov.l cfg, r1
    mov.l @r1, r0
    ldc r0, sr
spin:
    bra spin
    nop

    .macro handler v
h\v:
    mov #0x\v, r1
    bra common
    nop
    .endm

    handler 40
    handler 41
    handler 42
    handler 43
    handler 44
    handler 45
    handler 46
    handler 47
    handler 48
    handler 49
    handler 4A
    handler 4B
    handler 4C
    handler 4D

common:
    mov.l logbase, r2
    mov.l @r2, r3
    mov r3, r4
    shll2 r4
    shll r4
    add r2, r4
    mov.l r1, @(4,r4)
    stc sr, r0
    mov.l r0, @(8,r4)
    add #1, r3
    mov.l r3, @r2
    rte
    nop

    .align 2
cfg:
    .long 0x06000008
logbase:
    .long 0x06000010
