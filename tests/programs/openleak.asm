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
        jp      crlf

        include "report.inc"
        include "hexout.inc"
