; TRACE.COM: the first BDOS call of a program, for the supervisor's trace line.
; Checks that the version number comes back in A and L with B and H cleared.
BDOS    equ     0005h

        org     0100h
        ld      de, 0000h
        ld      c, 12           ; return version number
        call    BDOS            ; returns to 0108h
        cp      22h
        jr      nz, bad
        ld      a, l
        cp      22h
        jr      nz, bad
        ld      a, b
        or      h
        jr      nz, bad
        ld      de, good
        jr      show
bad:    ld      de, wrong
show:   ld      c, 9
        call    BDOS
        ret

good:   db      'version registers ok', 13, 10, '$'
wrong:  db      'version registers wrong', 13, 10, '$'
