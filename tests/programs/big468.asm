; BIG468.COM: a program of exactly 468 records; it greets and returns.
BDOS    equ     0005h
SIZE    equ     468 * 128

        org     0100h
        ld      de, text
        ld      c, 9
        call    BDOS
        ret
text:   db      'big program of 468 records runs', 13, 10, '$'
        ds      SIZE - ($ - 0100h) - 1
        db      0FFh
