; JPZERO.COM: ends with a jump to the warm-boot vector at 0000h.
BDOS    equ     0005h

        org     0100h
        ld      de, text
        ld      c, 9
        call    BDOS
        jp      0000h

text:   db      'leaving by JP 0', 13, 10, '$'
