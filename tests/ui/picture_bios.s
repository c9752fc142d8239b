! A tiny boot image that makes the VDP2 show a picture: NBG0 as a 512 x 256 bitmap of 8-bit
! colour codes, red (code 1) over the top 112 lines and green (code 2) below, then display on.
! The SCU passes V-Blank-In (the CPU keeps every interrupt masked), and the CPU then idles.
! Linked at address 0: the first two longs are the reset vectors (PC, SP).
        .text
        .global start
        .long   start
        .long   0x06004000
start:
        mov.l   vram, r1
        mov.l   red_codes, r2
        mov.l   top_longs, r3
fill_top:
        mov.l   r2, @r1
        add     #4, r1
        dt      r3
        bf      fill_top
        mov.l   green_codes, r2
        mov.l   bottom_longs, r3
fill_bottom:
        mov.l   r2, @r1
        add     #4, r1
        dt      r3
        bf      fill_bottom
        mova    writes, r0
        mov     r0, r4
        mov     #8, r5
write_regs:
        mov.l   @r4+, r1
        mov.l   @r4+, r2
        mov.w   r2, @r1
        dt      r5
        bf      write_regs
        mov.l   ims, r1
        mov.l   vblank_in_only, r2
        mov.l   r2, @r1                 ! SCU: let V-Blank-In through, so frames are handed over
idle:
        bra     idle
        nop

        .align  2
vram:           .long   0x25E00000
red_codes:      .long   0x01010101
green_codes:     .long   0x02020202
top_longs:      .long   512 * 112 / 4
bottom_longs:   .long   512 * 144 / 4
ims:            .long   0x25FE00A0
vblank_in_only: .long   0x0000BFFE
! (address, value) pairs, written as words; TVMD last.
writes:
        .long   0x25F00002, 0x001F      ! colour 1: red
        .long   0x25F00004, 0x03E0      ! colour 2: green (pure blue is the layers' colour key)
        .long   0x25F8003C, 0x0000      ! MPOFN: bitmap at VRAM 0
        .long   0x25F80028, 0x0012      ! CHCTLA: NBG0 bitmap 512 x 256, 256 colours
        .long   0x25F800F8, 0x0007      ! PRINA: NBG0 priority 7
        .long   0x25F8000E, 0x0000      ! RAMCTL: colour RAM mode 0
        .long   0x25F80020, 0x0001      ! BGON: NBG0 on
        .long   0x25F80000, 0x8000      ! TVMD: display on, 320 x 224
