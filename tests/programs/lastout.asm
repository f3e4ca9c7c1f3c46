; LASTOUT.COM: writes the text of its tail and returns, leaving the console
; as that text left it. The tail is a letter for the way out, a blank and the
; text: B through BIOS CONOUT, D through function 6 (direct console I/O), any
; other letter through function 2. In the text '/' stands for CR, '\' for LF
; and '!' for BEL, which a command line cannot hold.
BDOS    equ     0005h

        org     0100h
        call    bios_find
        call    tail_char
        ld      (path), a
        inc     hl              ; the blank after the letter
next:   ld      a, (hl)
        or      a
        ret     z
        cp      '/'
        jr      nz, not_cr
        ld      a, 13
not_cr: cp      '\'
        jr      nz, not_lf
        ld      a, 10
not_lf: cp      '!'
        jr      nz, not_bel
        ld      a, 7
not_bel:
        push    hl
        call    put
        pop     hl
        inc     hl
        jr      next

; Writes A the way the tail's letter chose.
put:    ld      c, a
        ld      e, a
        ld      a, (path)
        cp      'B'
        jp      z, conout
        ld      c, 6
        cp      'D'
        jp      z, BDOS
        ld      c, 2
        jp      BDOS

path:   db      0

        include "biosfind.inc"
        include "tail.inc"
