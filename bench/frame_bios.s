! A boot image that runs as a game does: it fills VDP2 VRAM and colour RAM, switches the five
! background layers on, writes a VDP1 list of a hundred polygons and sprites drawn at each frame,
! unmasks V-Blank-In and then, frame after frame, waits for the interrupt's count to move,
! scrolls NBG0 and changes the VDP1 frame buffers. Linked at address 0: the reset vectors (PC, SP) first, V-Blank-In at 0x100.
        .text
        .global start
        .long   start
        .long   0x06100000
        .org    0x100
        .long   vblank_in               ! vector 0x40 (VBR = 0)
        .org    0x200
start:
        ! VDP2 VRAM (512 KB) and colour RAM (4 KB), VDP1 VRAM's sprite patterns (64 KB from
        ! 0x8000): pseudo-random longs.
        mov.l   seed, r3
        mov.l   lcg_mul, r4
        mov.l   lcg_add, r5
        mov.l   vdp2_vram, r1
        mov.l   vram_longs, r2
        bsr     fill
        nop
        mov.l   vdp2_cram, r1
        mov.l   cram_longs, r2
        bsr     fill
        nop
        mov.l   vdp1_chars, r1
        mov.l   chars_longs, r2
        bsr     fill
        nop

        ! VDP2 registers: (offset, value) words up to 0xFFFF.
        mov.l   vdp2_regs, r1
        mova    reg_table, r0
        mov     r0, r2
regs:
        mov.w   @r2+, r0
        extu.w  r0, r0
        mov.l   end_mark, r6
        cmp/eq  r6, r0
        bt      regs_done
        mov.w   @r2+, r6
        add     r1, r0
        bra     regs
        mov.w   r6, @r0
regs_done:

        ! VDP1: 100 commands of 32 bytes, polygons and normal sprites in turn, then the end.
        mov.l   vdp1_vram, r1
        mov     #100, r2
        mov     #0, r7                  ! command number
list:
        mov     r7, r0
        tst     #1, r0
        bt      polygon
        mov     #0, r0                  ! CMDCTRL: normal sprite
        mov.w   r0, @r1
        mov.w   sprite_size, r0
        mov.w   r0, @(10,r1)            ! CMDSIZE: 32 x 16
        mov.w   sprite_source, r0
        bra     position
        mov.w   r0, @(8,r1)             ! CMDSRCA
polygon:
        mov     #4, r0                  ! CMDCTRL: polygon
        mov.w   r0, @r1
        mov     #0, r0
        mov.w   r0, @(8,r1)
        mov.w   r0, @(10,r1)
position:
        mov     #0, r0
        mov.w   r0, @(2,r1)             ! CMDLINK
        mov.w   r0, @(4,r1)             ! CMDPMOD
        mov     r7, r0
        shll2   r0
        shll    r0
        mov.w   colour_bit, r6
        or      r6, r0
        mov.w   r0, @(6,r1)             ! CMDCOLR
        ! A at (3n mod 256, 2n mod 192), the others 40 across and 30 down from it.
        mov     r7, r8
        add     r7, r8
        add     r7, r8
        extu.b  r8, r8                  ! x
        mov     r7, r9
        add     r7, r9
        mov     #96, r6
        shll    r6
        cmp/hs  r6, r9
        bf      y_in
        sub     r6, r9
y_in:
        mov     r8, r0
        mov.w   r0, @(12,r1)            ! XA
        mov     r9, r0
        mov.w   r0, @(14,r1)            ! YA
        mov     r8, r0
        add     #40, r0
        mov.w   r0, @(16,r1)            ! XB
        mov     r9, r0
        mov.w   r0, @(18,r1)            ! YB
        mov     r8, r0
        add     #40, r0
        mov.w   r0, @(20,r1)            ! XC
        mov     r9, r0
        add     #30, r0
        mov.w   r0, @(22,r1)            ! YC
        mov     r8, r0
        mov.w   r0, @(24,r1)            ! XD
        mov     r9, r0
        add     #30, r0
        mov.w   r0, @(26,r1)            ! YD
        mov     #0, r0
        mov.w   r0, @(28,r1)
        add     #32, r1
        add     #1, r7
        dt      r2
        bf      list
        mov.w   end_command, r0
        mov.w   r0, @r1
        mov.l   vdp1_regs, r1
        mov     #2, r0
        mov.w   r0, @(4,r1)             ! PTMR: draw at each frame change

        ! V-Blank-In unmasked in the SCU, every level taken by the CPU.
        mov.l   scu_ims, r1
        mov.l   ims_value, r0
        mov.l   r0, @r1
        mov     #0, r0
        ldc     r0, sr

        ! The game's loop: wait for the next V-Blank-In, then scroll NBG0 by the frame count and
        ! ask for the frame buffers' change (the list is drawn again into the other one).
        mov.l   counter, r1
        mov.l   vdp2_regs, r3
        mov     #0x70, r0
        add     r0, r3                  ! SCXIN0
        mov.l   vdp1_regs, r4
frame:
        mov.l   @r1, r2
wait:
        mov.l   @r1, r0
        cmp/eq  r0, r2
        bt      wait
        mov.w   r0, @r3
        mov     #3, r0
        bra     frame
        mov.w   r0, @(2,r4)             ! FBCR: manual change

! Fills r2 longs from r1 with r3 = r3 * r4 + r5.
fill:
        mul.l   r4, r3
        sts     macl, r3
        add     r5, r3
        mov.l   r3, @r1
        dt      r2
        bf/s    fill
        add     #4, r1
        rts
        nop

vblank_in:
        mov.l   r0, @-r15
        mov.l   r1, @-r15
        mov.l   counter, r1
        mov.l   @r1, r0
        add     #1, r0
        mov.l   r0, @r1
        mov.l   @r15+, r1
        mov.l   @r15+, r0
        rte
        nop

        .align 2
seed:       .long   0x12345678
lcg_mul:    .long   1103515245
lcg_add:    .long   12345
vdp2_vram:  .long   0x25E00000
vram_longs: .long   0x20000
vdp2_cram:  .long   0x25F00000
cram_longs: .long   0x400
vdp1_chars: .long   0x25C08000
chars_longs: .long  0x4000
vdp1_vram:  .long   0x25C00000
vdp1_regs:  .long   0x25D00000
vdp2_regs:  .long   0x25F80000
scu_ims:    .long   0x25FE00A0
ims_value:  .long   0x0000BFFE
counter:    .long   0x06000000
end_mark:   .long   0x0000FFFF
sprite_size:    .word   0x0410
sprite_source:  .word   0x1000
colour_bit:     .word   0x8000
end_command:    .word   0x8000
        .align 2
reg_table:
        .word   0x000, 0x8000           ! TVMD: display on, 320 x 224
        .word   0x020, 0x001F           ! BGON: NBG0-NBG3 and RBG0
        .word   0x028, 0x0000           ! CHCTLA: 8 x 8 cells, 16 colours
        .word   0x02A, 0x0000           ! CHCTLB
        .word   0x0F0, 0x0004           ! PRISA: sprites at 4
        .word   0x0F8, 0x0302           ! PRINA: NBG0 2, NBG1 3
        .word   0x0FA, 0x0504           ! PRINB: NBG2 4, NBG3 5
        .word   0x0FC, 0x0006           ! PRIR: RBG0 6
        .word   0xFFFF
