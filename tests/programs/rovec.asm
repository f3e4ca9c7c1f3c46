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
        ld      b, 'O'
        call    pword
        jp      crlf

        include "report.inc"
        include "hexout.inc"
