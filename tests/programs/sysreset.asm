; SYSRESET.COM: ends with BDOS function 0; nothing after it may run.
BDOS    equ     0005h

        org     0100h
        ld      de, before
        ld      c, 9
        call    BDOS
        ld      c, 0
        call    BDOS
        ld      de, after
        ld      c, 9
        call    BDOS
        ret

before: db      'system reset next', 13, 10, '$'
after:  db      'still running after function 0', 13, 10, '$'
