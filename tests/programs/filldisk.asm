; FILLDISK.COM: writes FILL.DAT on the drive the command names (FILLDISK C:)
; until a write fails, then closes it. Shows M (make), W (the failing write's
; result), N (the records written) and C (close).
BDOS    equ     0005h
FCB1    equ     005Ch

        org     0100h
        ld      sp, stack
        ld      a, (FCB1)
        ld      (fill), a
        ld      de, fill
        ld      c, 19
        call    BDOS
        ld      de, fill
        ld      c, 22
        call    BDOS
        ld      b, 'M'
        call    report
        ld      hl, 0
loop:   push    hl
        ld      de, fill
        ld      c, 21
        call    BDOS
        pop     hl
        or      a
        jr      nz, full
        inc     hl
        jr      loop
full:   ld      b, 'W'
        call    report
        ld      a, 'N'
        call    pchar
        ld      a, h
        call    phexd
        ld      a, l
        call    phex
        ld      de, fill
        ld      c, 16
        call    BDOS
        cp      4
        jr      nc, shown
        xor     a
shown:  ld      b, 'C'
        call    report
        call    crlf
        jp      0

        include "report.inc"
        include "hexout.inc"

fill:   db      0, 'FILL    DAT'
        ds      24
        ds      64
stack:
