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

        include "hexout.inc"
