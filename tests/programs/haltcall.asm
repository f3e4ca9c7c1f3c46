; HALTCALL.COM: a HALT in its own memory just passes; then a call of a HALT
; in the system area at an address that is no trap is an illegal call, which
; ends the run unless each slice holds a single instruction (freq 1).
BDOS    equ     0005h

        org     0100h
        ld      de, before
        ld      c, 9
        call    BDOS
        halt
        ld      de, after
        ld      c, 9
        call    BDOS
        ld      hl, 0C976h      ; HALT; RET
        ld      (0F100h), hl
        call    0F100h
        ld      de, wenton
        ld      c, 9
        call    BDOS
        ret

before: db      'before HALT', 13, 10, '$'
after:  db      'after HALT', 13, 10, '$'
wenton: db      'went on after the illegal call', 13, 10, '$'
