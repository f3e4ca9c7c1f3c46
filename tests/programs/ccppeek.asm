; CCPPEEK.COM: looks at the system below the BDOS as programs do. Shows
; "E.." the low byte of the BDOS entry's address at 0006h (06h: the entry
; follows the BDOS's serial number), "P.." the byte at (0006h) - 30Eh,
; inside the command processor's image, and "J.. .." the first byte of the
; command processor's cold and warm entries, 806h and 803h below the entry.
; Expected: E06 P20 JC3 C3.
BDOS    equ     0005h

        org     0100h
        ld      a, (0006h)
        ld      b, 'E'
        call    report
        ld      hl, (0006h)
        ld      de, -30Eh
        add     hl, de
        ld      a, (hl)
        ld      b, 'P'
        call    report
        ld      hl, (0006h)
        ld      de, -806h
        add     hl, de
        ld      a, (hl)
        ld      b, 'J'
        push    hl
        call    report
        pop     hl
        inc     hl
        inc     hl
        inc     hl
        ld      a, (hl)
        call    phex
        jp      crlf

        include "report.inc"
        include "hexout.inc"
