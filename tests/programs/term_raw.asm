; TERM_RAW.COM: reads keys with BIOS CONIN, which echoes nothing, and shows
; each one's code in hex, until the key 'q'. It says "keys:" first, so that a
; test knows the command processor's start of the program is over.
BDOS    equ     0005h
WBOOT   equ     0001h           ; the address of the BIOS warm boot entry

        org     0100h
        ld      hl, (WBOOT)     ; CONIN is the entry 6 bytes after WBOOT
        ld      de, 6
        add     hl, de
        ld      (conin + 1), hl
        ld      de, ready
        ld      c, 9            ; print string
        call    BDOS
next:   call    conin
        cp      'q'
        ret     z
        call    rawhex
        jr      next

        include "rawhex.inc"

conin:  jp      0

ready:  db      'keys:$'
