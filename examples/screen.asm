; SCREEN.COM: shows the console's cursor and erase sequences: clear the
; screen, place text anywhere, draw a box, erase part of a line and the
; lower part of the screen.
BDOS    equ     0005h
CONIN   equ     0F809h          ; BIOS console input: waits, no echo
ESC     equ     1Bh

        org     0100h
        ld      de, clear
        call    print
        ld      de, title
        call    print

        ; A box from row 4 to row 10, columns 10 to 50.
        ld      de, top
        call    print
        call    hline
        ld      b, 5            ; rows 5 to 9: the two sides
        ld      hl, siderow
sides:  push    bc
        ld      a, (hl)
        ld      (leftrow), a
        ld      (rightrow), a
        ld      de, left
        call    print
        ld      de, right
        call    print
        inc     (hl)
        pop     bc
        djnz    sides
        ld      de, bottom
        call    print
        call    hline

        ld      de, inside
        call    print
        ld      de, partial
        call    print
        ld      de, ask
        call    print
        call    CONIN

        ; Cut the long line at column 30 (the box's right side goes too),
        ; then wipe everything from row 12 down.
        ld      de, cut
        call    print
        ld      de, ask2
        call    print
        call    CONIN
        ld      de, wipe
        call    print
        ret

; The top or bottom edge: '+', 39 times '-', '+'.
hline:  ld      e, '+'
        call    putc
        ld      b, 39
hl1:    ld      e, '-'
        call    putc
        djnz    hl1
        ld      e, '+'
        jr      putc

putc:   push    bc
        push    hl
        ld      c, 6            ; direct console output
        call    BDOS
        pop     hl
        pop     bc
        ret

print:  push    bc
        push    hl
        ld      c, 9
        call    BDOS
        pop     hl
        pop     bc
        ret

clear:  db      ESC, '[2J$'
title:  db      ESC, '[2;10Hcpmhost screen demo: cursor and erase sequences$'
top:    db      ESC, '[4;10H$'
bottom: db      ESC, '[10;10H$'
siderow: db     '5'
left:   db      ESC, '['
leftrow: db     '5;10H|$'
right:  db      ESC, '['
rightrow: db    '5;50H|$'
inside: db      ESC, '[6;13HText placed with ESC[row;colH$'
partial: db     ESC, '[8;13HThis line is cut at column 30 ...........$'
ask:    db      ESC, '[12;1HPress a key to cut the line (ESC[K).$'
cut:    db      ESC, '[8;30H', ESC, '[K$'
ask2:   db      ESC, '[13;1HPress a key to erase from row 12 down (ESC[J).$'
wipe:   db      ESC, '[12;1H', ESC, '[J', 'Done.', 13, 10, '$'
