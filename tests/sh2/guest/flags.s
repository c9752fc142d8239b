! Arithmetic, compare, shift and rotate flags: each case saves the result register and T.
    .include "macros.inc"
    .text
start:
    BEGIN
    CASE2   addc, 0, 0x00000001, 0xFFFFFFFF
    CASE2   addc, 1, 0x00000000, 0xFFFFFFFF
    CASE2   addc, 1, 0x00000001, 0x00000002
    CASE2   subc, 0, 0x00000001, 0x00000000
    CASE2   subc, 1, 0x00000001, 0x00000001
    CASE2   subc, 1, 0x00000002, 0x00000005
    CASE2   addv, 0, 0x00000001, 0x7FFFFFFF
    CASE2   addv, 1, 0x00000001, 0x00000001
    CASE2   addv, 0, 0x80000000, 0x80000000
    CASE2   subv, 0, 0x00000001, 0x80000000
    CASE2   subv, 1, 0x00000003, 0x00000005
    CASE2   subv, 0, 0xFFFFFFFF, 0x7FFFFFFF
    CASE2   negc, 0, 0x00000000, 0x12345678
    CASE2   negc, 0, 0x00000001, 0x12345678
    CASE2   negc, 1, 0x00000000, 0x12345678
    CASE2   cmp/str, 0, 0x12345678, 0xAB34CDEF
    CASE2   cmp/str, 1, 0x12345678, 0x21436587
    CASE2   cmp/ge, 1, 0x00000001, 0xFFFFFFFF
    CASE2   cmp/hs, 0, 0x00000001, 0xFFFFFFFF
    CASE2   cmp/gt, 0, 0xFFFFFFFE, 0xFFFFFFFF
    CASE2   cmp/hi, 0, 0xFFFFFFFF, 0x00000001
    CASE2   tst, 0, 0x0000F000, 0x00000FFF
    CASE2   swap.b, 0, 0x12345678, 0
    CASE2   swap.w, 0, 0x12345678, 0
    CASE2   xtrct, 0, 0x12345678, 0x9ABCDEF0
    CASE2   exts.b, 0, 0x00000087, 0
    CASE2   exts.w, 0, 0x00018000, 0
    CASE2   extu.b, 0, 0xFFFFFF87, 0
    CASE2   neg, 0, 0x00000001, 0
    CASE2   not, 0, 0x0F0F0F0F, 0
    CASE1   shll, 0, 0x80000001
    CASE1   shal, 0, 0x40000000
    CASE1   shar, 0, 0x80000001
    CASE1   shlr, 0, 0x80000001
    CASE1   rotl, 0, 0x80000001
    CASE1   rotr, 0, 0x00000002
    CASE1   rotcl, 0, 0x80000000
    CASE1   rotcr, 1, 0x00000002
    CASE1   shll2, 1, 0x40000001
    CASE1   shlr16, 0, 0x12345678
    CASE1   shll8, 0, 0x12345678
    CASE1   dt, 0, 0x00000001
    CASE1   dt, 1, 0x00000002
    CASE1   cmp/pl, 1, 0x00000000
    CASE1   cmp/pz, 0, 0x00000000
    ! multiplies
    LI      r1, 0xFFFFFFFE
    LI      r2, 0x00000003
    dmuls.l r1, r2
    sts     mach, r3
    SAVE    r3
    sts     macl, r3
    SAVE    r3
    dmulu.l r1, r2
    sts     mach, r3
    SAVE    r3
    sts     macl, r3
    SAVE    r3
    muls.w  r1, r2
    sts     macl, r3
    SAVE    r3
    mulu.w  r1, r2
    sts     macl, r3
    SAVE    r3
    mul.l   r1, r2
    sts     macl, r3
    SAVE    r3
    sleep
