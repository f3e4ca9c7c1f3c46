; TERM_FLD.COM: writes dots through BDOS function 2 without end, slowly,
; so that only the console break check (Ctrl-S, then Ctrl-C) can stop it.
BDOS    equ     0005h

        org     0100h
again:  ld      e, '.'
        ld      c, 2            ; console output, with the break check
        call    BDOS
        ld      hl, 1000
pause:  dec     hl
        ld      a, h
        or      l
        jr      nz, pause
        jr      again
