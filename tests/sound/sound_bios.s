! Boot image for the sound CPU tests: copies the 68000 program into the sound memory, writes
! the 68000's reset PC from the long at 0x06000008, issues SNDON through the SMPC and spins.
    .text
    .global start
    .org 0
    .long start
    .long 0x06100000

    .org 0x100
start:
    mov.l src, r1
    mov.l dst, r2
    mov.l words, r3
copy:
    mov.w @r1+, r0
    mov.w r0, @r2
    dt r3
    bf/s copy
    add #2, r2
    mov.l cfg, r1
    mov.l @r1, r0
    mov.l dst, r2
    mov.l r0, @(4, r2)
    mov.l sf, r1
    mov #1, r0
    mov.b r0, @r1
    mov.l comreg, r1
    mov #6, r0
    mov.b r0, @r1
spin:
    bra spin
    nop

    .align 2
src:    .long image
dst:    .long 0x25A00000
words:  .long (image_end - image) / 2
cfg:    .long 0x06000008
sf:     .long 0x20100063
comreg: .long 0x2010001F

    .align 2
image:
    .incbin "sound_m68k_program.bin"
    .align 2
image_end:
