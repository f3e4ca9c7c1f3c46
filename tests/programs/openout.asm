; OPENOUT.COM: writes to the console and closes while a file it made is open:
; makes OUT.DAT, writes one record of 'R', prints a line, closes the file.
BDOS    equ     0005h

        org     0100h
        ld      c, 19           ; delete any old file
        call    fcbcall
        ld      c, 22           ; make
        call    fcbcall
        ld      a, 'R'
        call    fill_dma
        ld      c, 21           ; write sequential
        call    fcbcall
        ld      de, text
        ld      c, 9            ; print string
        call    BDOS
        ld      c, 16           ; close
        jp      fcbcall

        include "fcbcall.inc"
        include "dmafill.inc"

text:   db      'console output', 13, 10, '$'
fcb:    db      0, 'OUT     DAT'
        ds      24, 0
