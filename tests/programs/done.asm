; DONE.COM: prints "Done" through BDOS function 9 with no line end after it,
; and a TAB, as programs end their last message.
BDOS    equ     0005h
PRINT   equ     9

        org     0100h
        ld      de, message
        ld      c, PRINT
        call    BDOS
        ret

message:
        db      'Do', 9, 'ne$'
