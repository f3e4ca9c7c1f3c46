; BIG469.COM: a program of exactly 469 records; it greets and returns.
BDOS    equ     0005h
SIZE    equ     469 * 128

        org     0100h
        ld      de, text
        ld      c, 9
        call    BDOS
        ret
text:   db      'big program of 469 records runs', 13, 10, '$'
        ds      SIZE - ($ - 0100h) - 1
        db      0FFh
