; SCRL24.COM: draws as a screen editor does on a 24-row VT100 terminal: text
; on rows 1-23 and a status line on row 24; then, to show one more line, it
; goes to row 24 and sends a line feed, which scrolls the whole screen up one
; row, writes the new line on row 23 and the status line again on row 24.
; Then it waits for 'q'. On a screen taller than 24 rows the line feed would
; not scroll, and the new line would overwrite the old one on row 23.
        org     0100h
        call    bios_find
        ld      hl, clear
        call    picture
        ld      b, 23
        ld      a, 'A'
rows:   push    bc
        push    af
        ld      (letter), a
        ld      hl, line
        call    picture
        pop     af
        inc     a
        pop     bc
        djnz    rows
        ld      hl, status
        call    picture
        call    wait_q
        ld      hl, scroll
        call    picture
        call    wait_q
        ret

        include "picture.inc"
        include "biosfind.inc"

clear:  db      27, '[H', 27, '[2J', 0FFh
line:   db      'line '
letter: db      'A', 13, 10, 0FFh
status: db      27, '[24;1H', 27, '[7m', '-- STATUS 1 --', 27, '[0m', 0FFh
scroll: db      27, '[24;1H', 10
        db      27, '[23;1H', 27, '[K', 'line X'
        db      27, '[24;1H', 27, '[K', 27, '[7m', '-- STATUS 2 --', 27, '[0m', 0FFh
