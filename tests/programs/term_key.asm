; TERM_KEY.COM: reads keys with BDOS function 1 and shows each one's code in
; hex with direct console output, until the key 'q'. It says "keys:" first,
; so that a test knows the command processor's start of the program is over.
BDOS    equ     0005h

        org     0100h
        ld      de, ready
        ld      c, 9            ; print string
        call    BDOS
next:   ld      c, 1            ; console input
        call    BDOS
        cp      'q'
        ret     z
        call    rawhex
        jr      next

        include "rawhex.inc"

ready:  db      'keys:$'
