! Delayed branches laid out at fixed offsets for PC traces.
    .text
    .org 0x00
    bra     target1         ! 00
    bra     target2         ! 02: a branch in the delay slot replaces the target
    mov     #1, r1          ! 04: runs, then PC takes target2
    mov     #2, r2          ! 06: never
    .org 0x40
target1:
    mov     #3, r3          ! 40: never
    .org 0x60
target2:
    mov     #4, r4          ! 60
    bsr     sub             ! 62: PR = 66
    mov     #5, r5          ! 64: delay slot
    sleep                   ! 66
    .org 0x80
sub:
    rts                     ! 80
    add     #1, r5          ! 82: delay slot

    .org 0x100
cond:
    clrt                    ! 100
    bt/s    never           ! 102: not taken, nothing pending
    bf/s    taken           ! 104: taken
    mov     #2, r2          ! 106: delay slot
    mov     #9, r9          ! 108: never
    .org 0x110
taken:
    sett                    ! 110
    bf      never           ! 112: not taken
    bt      there           ! 114: taken, no delay slot
    mov     #9, r9          ! 116: never
there:
    sleep                   ! 118
never:
    sleep                   ! 11A

    .org 0x120
far:
    mov     #0x10, r0       ! 120
    braf    r0              ! 122: to 136
    nop                     ! 124
    .org 0x136
    bsrf    r0              ! 136: to 14A, PR = 13A
    nop                     ! 138
    sleep                   ! 13A
    .org 0x14A
    mov.l   lit, r6         ! 14A
    jmp     @r6             ! 14C: to 160
    mova    lit, r0         ! 14E: PC-relative operand in a delay slot
    .align 2
lit:
    .long   0x06004160      ! 150
    .org 0x160
    mov.l   lit2, r6        ! 160
    jsr     @r6             ! 162: to 180, PR = 166
    nop                     ! 164
    sleep                   ! 166
    .align 2
lit2:
    .long   0x06004180      ! 168
    .org 0x180
    rts                     ! 180
    nop                     ! 182
    .org 0x1A0
self:
    clrt                    ! 1A0
    bf      self + 2        ! 1A2: to itself
