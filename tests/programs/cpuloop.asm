; CPULOOP.COM: keeps the processor busy without any BDOS call. The tail gives
; the number of rounds (default 1); each round is 65,536 turns of a 26-state
; loop, 1,703,936 T-states.
BDOS    equ     0005h

        org     0100h
        call    tail_count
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

        include "tail.inc"

text:   db      'rounds done', 13, 10, '$'
