; HELLO.COM: greets the user through BDOS function 9.
BDOS    equ     0005h
PRINT   equ     9

        org     0100h
        ld      de, greeting
        ld      c, PRINT
        call    BDOS
        ret

greeting:
        db      'Hello from cpmhost!', 13, 10, '$'
