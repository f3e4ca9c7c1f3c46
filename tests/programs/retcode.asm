; RETCODE.COM: shows the program return code (function 108 with DE = FFFF)
; as four hex digits; with a command tail it first sets the code FF07 (a
; failure) and then shows what function 108 gives back.
BDOS    equ     0005h
TAIL    equ     0080h

        org     0100h
        ld      a, (TAIL)
        or      a
        jr      z, show
        ld      de, 0FF07h
        ld      c, 108
        call    BDOS
show:   ld      de, 0FFFFh
        ld      c, 108
        call    BDOS
        push    hl
        ld      a, h
        call    phexd
        pop     hl
        ld      a, l
        call    phex
        call    crlf
        ret

include "hexout.inc"
include "report.inc"
