; KEYWAIT.COM: busy for 1,703,936 T-states (a round of CPULOOP's 26-state
; loop), then reads a key with function 1, then busy as long again, then says
; "done". At 10 MHz the busy parts take 0.34 s, however long the key took.
BDOS    equ     0005h

        org     0100h
        call    busy
        ld      c, 1            ; console input: waits for the key
        call    BDOS
        call    busy
        ld      de, done
        ld      c, 9
        call    BDOS
        ret

busy:   ld      bc, 0
turn:   dec     bc
        ld      a, b
        or      c
        jr      nz, turn
        ret

done:   db      13, 10, 'done', 13, 10, '$'
