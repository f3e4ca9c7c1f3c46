; MKCLEAR.COM: makes CLEAR.OUT, then clears d0-d15 of its FCB as a program
; that prepares its allocation bytes itself does, writes two records ('1's,
; then '2's) and closes. Shows "M.. W.. W.. C..", all 00 as on CP/M.
BDOS    equ     0005h

        org     0100h
        ld      de, fcb
        ld      c, 19
        call    BDOS
        ld      de, fcb
        ld      bc, 22 * 256 + 'M'
        call    bdosfn
        ld      hl, fcb + 16
        ld      b, 16
clear:  ld      (hl), 0
        inc     hl
        djnz    clear
        ld      a, '1'
        call    fill_dma
        ld      de, fcb
        ld      bc, 21 * 256 + 'W'
        call    bdosfn
        ld      a, '2'
        call    fill_dma
        ld      de, fcb
        ld      bc, 21 * 256 + 'W'
        call    bdosfn
        ld      de, fcb
        ld      bc, 16 * 256 + 'C'
        call    bdosfn
        jp      crlf

        include "bdosrep.inc"
        include "report.inc"
        include "hexout.inc"
        include "dmafill.inc"

fcb:    db      0, 'CLEAR   OUT'
        ds      24, 0
