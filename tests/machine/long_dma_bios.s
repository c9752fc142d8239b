! A boot image whose master SH-2 starts a DMAC transfer of 0xFFFFFF byte units from an address
! nothing decodes (each read logged) into the backup RAM (a seek and a write each), then, once the
! transfer is done, writes where nothing decodes (logged) and idles. Linked at address 0: the
! reset vectors (PC, SP) first.
        .text
        .global start
        .long   start
        .long   0x06004000
start:
        mov.l   dmac, r1
        mov.l   source, r0
        mov.l   r0, @r1                 ! SAR0
        mov.l   dest, r0
        mov.l   r0, @(4,r1)             ! DAR0
        mov.l   count, r0
        mov.l   r0, @(8,r1)             ! TCR0
        mov.l   dmaor, r2
        mov     #1, r0
        mov.l   r0, @r2                 ! DMAOR: DME
        mov     #1, r0
        mov.l   r0, @(12,r1)            ! CHCR0: DE, fixed addresses, byte units
        mov.l   done, r1
        mov.l   r0, @r1                 ! the transfer is done
idle:
        bra     idle
        nop
        .align 2
dmac:   .long   0xFFFFFF80
dmaor:  .long   0xFFFFFFB0
source: .long   0x08000000
dest:   .long   0x00180001
count:  .long   0x00FFFFFF
done:   .long   0x08000010
