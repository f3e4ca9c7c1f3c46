; TERM_80.COM: clears the screen with ESC[2J, writes a full row of 80
; characters followed by CR LF, then a line with two code page 437 glyphs.
BDOS    equ     0005h

        org     0100h
        ld      de, clear
        ld      c, 9            ; print string
        call    BDOS
        ld      b, 80
row:    push    bc              ; the BDOS returns its result in B too
        ld      e, 'x'
        ld      c, 2            ; console output
        call    BDOS
        pop     bc
        djnz    row
        ld      de, after
        ld      c, 9
        call    BDOS
        ret

clear:  db      27, '[2J', 'TOP', 13, 10, '$'
after:  db      13, 10, 'NEXT', 0B3h, 01h, 13, 10, '$'
