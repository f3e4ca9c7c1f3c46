; AUTOANS.COM: a picture in ANSI codes, for the terminal recognised by itself
; (no -t): its first sequence, ESC [, chooses the ANSI terminal, on which ^Z
; is then nothing and ESC D moves down a row. Waits for 'q'.
        org     0100h
        ld      hl, codes
        jp      show_picture

        include "picture.inc"
        include "biosfind.inc"

codes:  db      27, '[2J', 27, '[HANSI', 26
        db      27, '[3;5H+--+', 27, '[4;5H|', 27, '[2C|', 27, '[5;5H+--+'
        db      27, '[7;1Hx', 27, 'Dy'
        db      27, '[24;1Hend', 0FFh
