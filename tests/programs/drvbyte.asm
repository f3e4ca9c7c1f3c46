; DRVBYTE.COM: what programs do with the drive and user. The tail is a letter
; and a digit n:
;   W n  writes drive n into the low nibble of 0004h (the drive the command
;        processor comes back to), as an installer or a shell does
;   S n  selects drive n with function 14 and ends there
;   U n  sets user n with function 32 and ends there
;   R    resets the disks (function 13), selects the drive 0004h names again
;        and makes OUT.TMP there: the usual start of a program
BDOS    equ     0005h

        org     0100h
        call    tail_char
        ld      b, a
        ld      a, (hl)         ; the digit after the letter, if any
        inc     hl
        cp      ' '
        jr      nz, have_digit
        ld      a, (hl)
have_digit:
        sub     '0'
        ld      e, a
        ld      a, b
        cp      'W'
        jr      z, write_byte
        cp      'S'
        jr      z, select
        cp      'U'
        jr      z, user
        cp      'R'
        jr      z, reset
        ret

write_byte:
        ld      a, (0004h)
        and     0F0h
        or      e
        ld      (0004h), a
        ret

select: ld      c, 14
        jp      BDOS

user:   ld      c, 32
        jp      BDOS

reset:  ld      c, 13
        call    BDOS
        ld      a, (0004h)
        and     0Fh
        ld      e, a
        ld      c, 14
        call    BDOS
        ld      de, outfcb
        ld      c, 22
        call    BDOS
        ld      de, outfcb
        ld      c, 16
        jp      BDOS

outfcb: db      0, 'OUT     TMP'
        ds      24, 0

        include "tail.inc"
