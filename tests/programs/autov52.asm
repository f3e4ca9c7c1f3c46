; AUTOV52.COM: a picture in VT52 codes, for the terminal recognised by itself
; (no -t): ESC H and ESC J home and clear before the choice, ESC Y chooses
; the VT52; ESC C and ESC D move right and left, ESC K erases to the end of
; the line. Waits for 'q'.
        org     0100h
        ld      hl, codes
        jp      show_picture

        include "picture.inc"
        include "biosfind.inc"

codes:  db      27, 'H', 27, 'JVT52'
        db      27, 'Y', 32 + 2, 32 + 4, '+--+'
        db      27, 'Y', 32 + 3, 32 + 4, '|', 27, 'C', 27, 'C|'
        db      27, 'Y', 32 + 4, 32 + 4, '+--+'
        db      27, 'Y', 32 + 6, 32 + 0, 'abc', 27, 'D', 27, 'DX'
        db      27, 'Y', 32 + 7, 32 + 0, 'erase me', 27, 'Y', 32 + 7, 32 + 5, 27, 'K'
        db      27, 'Y', 32 + 23, 32 + 0, 'end', 0FFh
