; OPENKEY.COM: opens DATA.TXT and then reads a console line (function 10),
; which it prints back between brackets.
BDOS    equ     0005h

        org     0100h
        ld      de, fcb
        ld      c, 15           ; open
        call    BDOS
        ld      de, line
        ld      c, 10           ; read console buffer
        call    BDOS
        ld      hl, line + 1
        ld      e, (hl)         ; the count: put a '$' after the text
        ld      d, 0
        inc     hl
        add     hl, de
        ld      (hl), '$'
        ld      de, open
        ld      c, 9
        call    BDOS
        ld      de, line + 2
        ld      c, 9
        call    BDOS
        ld      de, close
        ld      c, 9
        call    BDOS
        ret

open:   db      '[$'
close:  db      ']', 13, 10, '$'
fcb:    db      0, 'DATA    TXT'
        ds      24, 0
line:   db      60, 0
        ds      61, 0
