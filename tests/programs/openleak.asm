; OPENLEAK.COM: opens the file named in the first FCB, reads its first record
; and ends without closing it, as many programs do. Shows "O.. R..".
BDOS    equ     0005h
FCB     equ     005Ch

        org     0100h
        ld      de, FCB
        ld      c, 15
        call    BDOS
        ld      b, 'O'
        call    report
        ld      de, FCB
        ld      c, 20
        call    BDOS
        ld      b, 'R'
        call    report
        ld      e, 13
        ld      c, 2
        call    BDOS
        ld      e, 10
        ld      c, 2
        jp      BDOS

; Writes B and A in hex, then a blank.
report: push    af
        ld      a, b
        call    pchar
        pop     af
        jp      phex

        include "hexout.inc"
