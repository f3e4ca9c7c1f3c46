; MKDEF.COM: makes the file named in the default FCB at 005Ch, using the FCB
; just as the command processor left it (no field set by the program), writes
; one record of 'W' from the default DMA address and closes the file, as a
; program that writes its output file named on the command line does.
BDOS    equ     0005h
FCB     equ     005Ch
DMA     equ     0080h

        org     0100h
        ld      de, FCB
        ld      c, 22           ; make file
        call    BDOS
        ld      a, 'W'
        call    fill_dma
        ld      de, FCB
        ld      c, 21           ; write sequential
        call    BDOS
        ld      de, FCB
        ld      c, 16           ; close file
        jp      BDOS

        include "dmafill.inc"
