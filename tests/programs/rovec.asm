; ROVEC.COM: shows the read-only vector (function 29) as "O....", or with
; the argument W write-protects the current drive first (function 28).
BDOS    equ     0005h

        org     0100h
        ld      a, (005Dh)
        cp      'W'
        jr      nz, show
        ld      c, 28
        call    BDOS
show:   ld      c, 29
        call    BDOS
        push    hl
        ld      a, 'O'
        call    pchar
        pop     hl
        push    hl
        ld      a, h
        call    phexd
        pop     hl
        ld      a, l
        call    phex
        jp      crlf

        include "report.inc"
        include "hexout.inc"
