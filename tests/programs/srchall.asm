; SRCHALL.COM: searches the current drive twice and shows each entry found
; as its user number in hex and its name: first with '?' as the drive byte
; (every user area's files, "Q" before them), then with drive 0 (the current
; user's files, "C" before them).
BDOS    equ     0005h
DMA     equ     0080h

        org     0100h
        ld      sp, stack
        ld      a, 'Q'
        call    pchar
        ld      a, '?'
        ld      (fcb), a
        call    search
        ld      a, 'C'
        call    pchar
        xor     a
        ld      (fcb), a
        call    search
        call    crlf
        jp      0

; Every entry the search for `fcb` finds, one after another.
search: ld      de, fcb
        ld      c, 17
        call    BDOS
found:  cp      0FFh
        ret     z
        ; The entry is the A-th of the directory record at the DMA address.
        rrca
        rrca
        rrca
        ld      l, a
        ld      h, 0
        ld      de, DMA
        add     hl, de
        ld      a, ' '
        call    pchar
        ld      a, (hl)
        call    phexd
        ld      a, ':'
        call    pchar
        inc     hl
        ld      b, 11
name:   ld      a, (hl)
        and     7Fh
        call    pchar
        inc     hl
        djnz    name
        ld      de, fcb
        ld      c, 18
        call    BDOS
        jr      found

        include "report.inc"
        include "hexout.inc"

fcb:    db      0, '???????????', 0, 0, 0, 0
        ds      20
        ds      64
stack:
