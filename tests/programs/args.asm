; ARGS.COM: shows what the command processor prepared: the tail's length and
; text, then drive, name and type of the two default FCBs.
BDOS    equ     0005h

        org     0100h
        ld      a, (0080h)
        call    phex
        ld      a, '['
        call    pchar
        ld      hl, 0081h
tail:   ld      a, (hl)
        or      a
        jr      z, fcbs
        call    pchar
        inc     hl
        jr      tail
fcbs:   ld      a, ']'
        call    pchar
        ld      hl, 005Ch
        call    pfcb
        ld      hl, 006Ch
        call    pfcb
        ld      a, 13
        call    pchar
        ld      a, 10
        call    pchar
        ret

; Writes " d:NNNNNNNN.TTT" for the FCB at HL, d being the drive byte in hex.
pfcb:   ld      a, ' '
        call    pchar
        ld      a, (hl)
        call    phexd
        ld      a, ':'
        call    pchar
        ld      b, 11
pname:  inc     hl
        ld      a, b
        cp      3
        jr      nz, pnext
        ld      a, '.'
        call    pchar
pnext:  ld      a, (hl)
        call    pchar
        djnz    pname
        ret

phex:   call    phexd
        ld      a, ' '
        jr      pchar
phexd:  push    af
        rrca
        rrca
        rrca
        rrca
        call    pdigit
        pop     af
pdigit: and     0Fh
        push    hl
        ld      hl, digits
        add     a, l
        ld      l, a
        ld      a, 0
        adc     a, h
        ld      h, a
        ld      a, (hl)
        pop     hl
pchar:  push    hl
        push    bc
        push    de
        ld      e, a
        ld      c, 2
        call    BDOS
        pop     de
        pop     bc
        pop     hl
        ret

digits: db      '0123456789ABCDEF'
