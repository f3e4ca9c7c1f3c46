; CPULOOP.COM: keeps the processor busy without any BDOS call. The tail gives
; the number of rounds (default 1); each round is 65,536 turns of a 26-state
; loop, 1,703,936 T-states.
BDOS    equ     0005h

        org     0100h
        ld      hl, 0081h
blank:  ld      a, (hl)         ; the tail starts with the blank after the name
        cp      ' '
        jr      nz, parse
        inc     hl
        jr      blank
parse:
        ld      de, 0
number: ld      a, (hl)
        sub     '0'
        jr      c, counted
        cp      10
        jr      nc, counted
        push    hl
        ld      h, d            ; DE = DE * 10 + digit
        ld      l, e
        add     hl, hl
        ld      d, h
        ld      e, l
        add     hl, hl
        add     hl, hl
        add     hl, de
        ld      e, a
        ld      d, 0
        add     hl, de
        ex      de, hl
        pop     hl
        inc     hl
        jr      number
counted:
        ld      a, d
        or      e
        jr      nz, outer
        inc     de
outer:  ld      bc, 0
inner:  dec     bc
        ld      a, b
        or      c
        jr      nz, inner
        dec     de
        ld      a, d
        or      e
        jr      nz, outer
        ld      de, text
        ld      c, 9
        call    BDOS
        ret

text:   db      'rounds done', 13, 10, '$'
