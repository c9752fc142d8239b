! Interrupt acceptance: a run of NOPs, a control-register load, a branch with its delay slot
! and a handler that counts in r8.
    .text
    .org 0x00
main:
    .rept 16
    nop
    .endr
    bra     main
    nop
    .org 0x40
holdoff:
    ldc     r0, gbr         ! 40: holds interrupts off for two steps
    nop                     ! 42
    nop                     ! 44
    nop                     ! 46
    nop                     ! 48
    .org 0x60
delayed:
    bra     main            ! 60
    nop                     ! 62: delay slot
    .org 0x100
handler:
    add     #1, r8          ! 100
    rte                     ! 102
    nop                     ! 104
