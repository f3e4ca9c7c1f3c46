; AUTOADM.COM: a picture in ADM-3A codes, for the terminal recognised by
; itself (no -t): ^Z clears the screen before the choice, ESC = chooses the
; ADM-3A family; ^L moves right, LF down with the column kept, ^^ home.
; Waits for 'q'.
        org     0100h
        ld      hl, codes
        jp      show_picture

        include "picture.inc"
        include "biosfind.inc"

codes:  db      26, 'ADM-3A'
        db      27, '=', 32 + 2, 32 + 4, '+--+'
        db      27, '=', 32 + 3, 32 + 4, '|', 12, 12, '|'
        db      27, '=', 32 + 4, 32 + 4, '+--+'
        db      27, '=', 32 + 6, 32 + 0, 'a', 10, 'b'
        db      30, '*'
        db      27, '=', 32 + 23, 32 + 0, 'end', 0FFh
