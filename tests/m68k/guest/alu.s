| Snippets for the arithmetic, decimal and shift tests, each at a fixed offset from the start
| (the test's table names them by offset) and each ending in RESET, which ends the run.
| Register snippets take their operands from D0 and D1 and the flags the test sets.
    .text
    .globl  _start
_start:
    .org 0x000
    abcd    %d1,%d0
    reset
    .org 0x020
    sbcd    %d1,%d0
    reset
    .org 0x040
    nbcd    %d0
    reset
    .org 0x060
    asl.b   %d1,%d0
    reset
    .org 0x080
    lsr.l   %d1,%d0
    reset
    .org 0x0A0
    roxr.l  %d1,%d0
    reset
    .org 0x0C0
    rol.l   %d1,%d0
    reset
    .org 0x0E0
    roxl.w  %d1,%d0
    reset
    .org 0x100
    asr.l   %d1,%d0
    reset
    .org 0x120
    lsl.w   %d1,%d0
    reset
    .org 0x140
    asl.l   %d1,%d0
    reset
    .org 0x160
    muls.w  %d1,%d0
    reset
    .org 0x180
    mulu.w  %d1,%d0
    reset
    .org 0x1A0
    subx.l  %d1,%d0
    reset
    .org 0x1C0
    addx.b  %d1,%d0
    reset
| A three-byte decimal sum, least significant bytes first, from A0 into A1.
    .org 0x200
    abcd    -(%a0),-(%a1)
    abcd    -(%a0),-(%a1)
    abcd    -(%a0),-(%a1)
    reset
| A 64-bit difference and a 64-bit sum D2:D3 -/+ D0:D1, low parts first.
    .org 0x240
    subx.l  %d1,%d3
    subx.l  %d0,%d2
    reset
    .org 0x260
    addx.l  %d1,%d3
    addx.l  %d0,%d2
    reset
| The stack pointer steps by 2 for bytes, through both operands.
    .org 0x280
    sbcd    -(%a7),-(%a7)
    cmpm.b  (%a7)+,(%a7)+
    subx.b  -(%a7),-(%a0)
    reset
| Line A and line F words, then their handlers and the trace handler.
    .org 0x2C0
    .short  0xA123
    .org 0x2E0
    .short  0xFFFF
    .org 0x300
line_a_handler:
    reset
    .org 0x320
line_f_handler:
    reset
    .org 0x340
trace_handler:
    reset
