; BIOSDISK.COM: reads and writes sectors through the BIOS on the drive the
; command names (BIOSDISK C:), as disk utilities do, and shows what it finds:
;   T  01 when the disk parameter header names a translation table
;   S O D  the DPB's sectors per track, reserved tracks and last block
;   L L  SECTRAN of logical sectors 0 and 1 of a data track
;   R  READ of the first directory sector; then the first entry's name
;   W  WRITE of 128 'B's to the first sector of track 0
;   E  READ past the last track (01: an error)
BDOS    equ     0005h
FCB1    equ     005Ch
DMA     equ     0080h
HOME    equ     0F818h
SELDSK  equ     0F81Bh
SETTRK  equ     0F81Eh
SETSEC  equ     0F821h
SETDMA  equ     0F824h
READ    equ     0F827h
WRITE   equ     0F82Ah
SECTRAN equ     0F830h

        org     0100h
        ld      sp, stack
        ld      a, (FCB1)
        dec     a
        ld      c, a
        ld      e, 0
        call    SELDSK
        ld      (dph), hl
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        ld      (xlt), de
        ld      a, d
        or      e
        jr      z, noxlt
        ld      a, 1
noxlt:  ld      b, 'T'
        call    report
        ld      hl, (dph)
        ld      de, 10
        add     hl, de
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        ex      de, hl
        ld      (dpb), hl
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        ex      de, hl
        ld      b, 'S'
        call    pword
        ld      hl, (dpb)
        ld      de, 13
        add     hl, de
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        ex      de, hl
        ld      (off), hl
        ld      b, 'O'
        call    pword
        ld      hl, (dpb)
        ld      de, 5
        add     hl, de
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        ex      de, hl
        ld      b, 'D'
        call    pword

        ; The first data track: logical sectors 0 and 1.
        ld      bc, 0
        call    trans
        ld      (first), hl
        ld      a, l
        ld      b, 'L'
        call    report
        ld      bc, 1
        call    trans
        ld      a, l
        ld      b, 'L'
        call    report
        call    HOME
        ld      bc, (off)
        call    SETTRK
        ld      bc, (first)
        call    SETSEC
        ld      bc, DMA
        call    SETDMA
        call    READ
        ld      b, 'R'
        call    report
        ld      hl, DMA + 1
        ld      b, 11
name:   ld      a, (hl)
        and     7Fh
        call    pchar
        inc     hl
        djnz    name
        ld      a, ' '
        call    pchar

        ; A boot-track write.
        ld      hl, DMA
        ld      b, 128
bfill:  ld      (hl), 'B'
        inc     hl
        djnz    bfill
        ld      bc, 0
        call    SETTRK
        ld      bc, (first)
        call    SETSEC
        ld      c, 0
        call    WRITE
        ld      b, 'W'
        call    report

        ld      bc, 9999
        call    SETTRK
        call    READ
        ld      b, 'E'
        call    report
        call    crlf
        jp      0

; SECTRAN of logical sector BC through the header's table.
trans:  ld      de, (xlt)
        jp      SECTRAN

        include "report.inc"
        include "hexout.inc"

dph:    dw      0
dpb:    dw      0
xlt:    dw      0
off:    dw      0
first:  dw      0
        ds      64
stack:
