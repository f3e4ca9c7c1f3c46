; TERM_LOW.COM: puts the cursor on screen row 35 with ESC[35;1H and writes
; LOW there; the move works only on a terminal of at least 35 rows.
BDOS    equ     0005h

        org     0100h
        ld      de, message
        ld      c, 9            ; print string
        call    BDOS
        ret

message: db      27, '[35;1H', 'LOW', '$'
