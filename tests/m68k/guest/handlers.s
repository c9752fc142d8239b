| Snippets for the handler tests: a table of their addresses, then the snippets. The order of
| the table is the Snippet enum of m68k_handlers_test.cpp.
    .text
    .globl _start
_start:
table:
    .long divu_register, divs_register, divu_postincrement, divs_immediate, divu_absolute
    .long clr_word, clr_long, st_byte, move_from_sr, tas_byte, neg_long, addq_long, or_long
    .long tst_long, chk_word, movem_predecrement, move_to_sr_zero, move_to_sr_postincrement
    .long move_to_usp, move_from_usp, illegal_word, move_to_sr_trace

divu_register:          divu.w  %d1,%d0
divs_register:          divs.w  %d1,%d0
divu_postincrement:     divu.w  (%a0)+,%d2
divs_immediate:         divs.w  #0,%d3
divu_absolute:          divu.w  (0x3000).l,%d4
clr_word:               clr.w   (%a0)
clr_long:               clr.l   (%a0)
st_byte:                st      (%a0)
move_from_sr:           move.w  %sr,(%a0)
tas_byte:               tas     (%a0)
neg_long:               neg.l   (%a0)
addq_long:              addq.l  #1,(%a0)
or_long:                or.l    %d0,(%a0)
tst_long:               tst.l   (%a0)
chk_word:               chk.w   (%a0),%d0
movem_predecrement:     movem.l %d0-%d1,-(%a0)
move_to_sr_zero:        move.w  #0,%sr
                        nop
move_to_sr_postincrement: move.w (%a0)+,%sr
move_to_usp:            move.l  %a0,%usp
move_from_usp:          move.l  %usp,%a0
illegal_word:           .word   0x4afb
move_to_sr_trace:       move.w  #0xa700,%sr
                        nop
