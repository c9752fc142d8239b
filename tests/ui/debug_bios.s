! A boot image for the debug windows: loads a small SCU DSP program and runs it, sets a few
! registers to known values, counts down a long delay (time to set a breakpoint), then runs a
! straight line of "add #1, r1" and idles.
! Linked at address 0: the first two longs are the reset vectors (PC, SP).
        .text
        .global start
        .long   start
        .long   0x06004000
start:
        mov.l   scu_dsp, r8
        mov.l   load, r0
        mov.l   r0, @r8                 ! program address 0, load
        mov.l   dsp_mvi_rx, r0
        mov.l   r0, @(4, r8)
        mov.l   dsp_mvi_pl, r0
        mov.l   r0, @(4, r8)
        mov.l   dsp_end, r0
        mov.l   r0, @(4, r8)
        mov.l   md1_word2, r0
        mov.l   r0, @(8, r8)
        mov.l   md1_value, r0
        mov.l   r0, @(12, r8)
        mov.l   execute, r0
        mov.l   r0, @r8                 ! run from address 0
        mov.l   k_r2, r2
        mov.l   k_r4, r4
        mov.l   k_r7, r7
        ldc     r7, gbr
        mov.l   k_count, r3
        mov     #0, r1
delay:
        dt      r3
        bf      delay
run:
        .rept   64
        add     #1, r1
        .endr
idle:
        bra     idle
        nop

        .align  2
scu_dsp:        .long   0x25FE0080
load:           .long   0x00008000
execute:        .long   0x00010000
dsp_mvi_rx:     .long   0x90000123      ! MVI #0x123, RX
dsp_mvi_pl:     .long   0x94000456      ! MVI #0x456, PL
dsp_end:        .long   0xF0000000
md1_word2:      .long   0x00000042      ! data RAM 1, word 2
md1_value:      .long   0xCAFEBABE
k_r2:           .long   0x12345678
k_r4:           .long   0xFFFFFFFF
k_r7:           .long   0x0000ABCD
k_count:        .long   0x01000000
