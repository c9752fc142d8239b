! MAC.L and MAC.W with and without saturation; saves MACH, MACL and the pointers.
    .include "macros.inc"
    .text
start:
    BEGIN
    ! S = 0: 0x10000 * 0x10000 + (-1) * 2
    clrmac
    mova    longs, r0
    mov     r0, r4
    mov     r0, r5
    add     #4, r5
    mac.l   @r4+, @r5+
    mac.l   @r4+, @r5+
    sts     mach, r3
    SAVE    r3
    sts     macl, r3
    SAVE    r3
    SAVE    r4
    SAVE    r5
    ! S = 1 from here on
    mov     #2, r0
    ldc     r0, sr
    ! 0x7FFFFFFF squared overflows the 48 bits upwards
    clrmac
    mova    big, r0
    mov     r0, r4
    mov     r0, r5
    mac.l   @r4+, @r5+
    sts     mach, r3
    SAVE    r3
    sts     macl, r3
    SAVE    r3
    ! 0x80000000 * 0x7FFFFFFF overflows downwards
    clrmac
    mova    big, r0
    mov     r0, r4
    mova    most_negative, r0
    mov     r0, r5
    mac.l   @r4+, @r5+
    sts     mach, r3
    SAVE    r3
    sts     macl, r3
    SAVE    r3
    ! 3 * -2 stays in range
    clrmac
    mova    small, r0
    mov     r0, r4
    mov     r0, r5
    add     #4, r5
    mac.l   @r4+, @r5+
    sts     mach, r3
    SAVE    r3
    sts     macl, r3
    SAVE    r3
    ! exactly the 48-bit minimum stays; just below it saturates
    clrmac
    mova    at_min, r0
    mov     r0, r4
    mov     r0, r5
    add     #4, r5
    mac.l   @r4+, @r5+
    sts     mach, r3
    SAVE    r3
    sts     macl, r3
    SAVE    r3
    clrmac
    mova    below_min, r0
    mov     r0, r4
    mov     r0, r5
    add     #4, r5
    mac.l   @r4+, @r5+
    sts     mach, r3
    SAVE    r3
    sts     macl, r3
    SAVE    r3
    ! MAC.W saturating: MACL 0x7FFFFFF0 + 0x100 * 0x100, MACH untouched
    LI      r1, 0x7FFFFFF0
    lds     r1, macl
    LI      r1, 0x00001234
    lds     r1, mach
    mova    words, r0
    mov     r0, r4
    mov     r0, r5
    mac.w   @r4+, @r5+
    sts     mach, r3
    SAVE    r3
    sts     macl, r3
    SAVE    r3
    SAVE    r4
    ! MAC.W without saturation: 0x7FFF * -2 from zero
    mov     #0, r0
    ldc     r0, sr
    clrmac
    mova    words, r0
    mov     r0, r4
    add     #2, r4
    mov     r0, r5
    add     #4, r5
    mac.w   @r4+, @r5+
    sts     mach, r3
    SAVE    r3
    sts     macl, r3
    SAVE    r3
    sleep

    .align 2
longs:
    .long 0x00010000, 0x00010000, 0xFFFFFFFF, 0x00000002
big:
    .long 0x7FFFFFFF
most_negative:
    .long 0x80000000
small:
    .long 0x00000003, 0xFFFFFFFE
at_min:
    .long 0x00010000, 0x80000000
below_min:
    .long 0xFFFEFFFF, 0x7FFFFFFF
words:
    .word 0x0100, 0x7FFF, 0xFFFE, 0x0000
