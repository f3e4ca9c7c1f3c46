; APPENDTO.COM: opens SHARED.DAT and appends records to it until it holds 32
; (4 KB), each record filled with its own number, written by random record
; from the file's size; reports "O00" for the open and "W00" for each write.
BDOS    equ     0005h

        org     0100h
        ld      c, 15           ; open
        call    fcbcall
        ld      b, 'O'
        call    report
        ld      c, 35           ; file size into r0-r2
        call    fcbcall
next:   ld      a, (fcb + 33)   ; r0
        cp      32
        jp      nc, crlf
        call    fill_dma
        ld      c, 34           ; write random
        call    fcbcall
        ld      b, 'W'
        call    report
        ld      hl, fcb + 33
        inc     (hl)
        jr      next

        include "fcbcall.inc"
        include "report.inc"
        include "hexout.inc"
        include "dmafill.inc"

fcb:    db      0, 'SHARED  DAT'
        ds      24, 0
