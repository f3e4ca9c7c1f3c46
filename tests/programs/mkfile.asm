; MKFILE.COM: makes MADE.TXT, writes one record into it and closes it, as an
; editor saves a new file, then says "made".
BDOS    equ     0005h
FCB     equ     005Ch

        org     0100h
        ld      hl, name        ; the FCB: drive, name, type, then zeros
        ld      de, FCB
        call    copyname
        ld      de, FCB
        ld      c, 22           ; make file
        call    BDOS
        ld      de, FCB
        ld      c, 21           ; write sequential (the default DMA at 0080h)
        call    BDOS
        ld      de, FCB
        ld      c, 16           ; close file
        call    BDOS
        ld      de, made
        ld      c, 9
        jp      BDOS

        include "copyname.inc"

name:   db      0, 'MADE    TXT'
made:   db      'made', 13, 10, '$'
