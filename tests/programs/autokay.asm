; AUTOKAY.COM: a picture in Kaypro codes, for the terminal recognised by
; itself (no -t): ^Z clears, ESC = chooses the Kaypro; ESC E inserts a line,
; ESC B 0 / ESC C 0 switch reverse video on and off, ^X erases to the end of
; the line. Waits for 'q'.
        org     0100h
        ld      hl, codes
        jp      show_picture

        include "picture.inc"
        include "biosfind.inc"

codes:  db      26, 'KAYPRO'
        db      27, '=', 32 + 2, 32 + 0, 'line 1', 13, 10, 'line 3'
        db      27, '=', 32 + 3, 32 + 0, 27, 'Eline 2'
        db      27, '=', 32 + 5, 32 + 0, 27, 'B0REV', 27, 'C0'
        db      27, '=', 32 + 6, 32 + 0, 'keep this', 27, '=', 32 + 6, 32 + 4, 24
        db      27, '=', 32 + 23, 32 + 0, 'end', 0FFh
