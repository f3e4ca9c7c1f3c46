; TERM_RAW.COM: reads keys with BIOS CONIN, which echoes nothing, and shows
; each one's code in hex, until the key 'q'. It says "keys:" first, so that a
; test knows the command processor's start of the program is over.
BDOS    equ     0005h

        org     0100h
        call    bios_find
        ld      de, ready
        ld      c, 9            ; print string
        call    BDOS
next:   call    conin
        cp      'q'
        ret     z
        call    rawhex
        jr      next

        include "rawhex.inc"

        include "biosfind.inc"

ready:  db      'keys:$'
