; WORKAREA.COM: a runtime that keeps one FCB work area and rebuilds FCBs in
; it. Opens ONE.DAT in the work area and saves it; writes TWO.DAT's name over
; the work area (its bytes 16-31 still ONE's) and opens it, saves that; then
; puts ONE's saved name and position back over the work area, leaving TWO's
; bytes 16-31, and reads; then TWO's whole saved FCB back, and reads; then
; overwrites bytes 16-31 with text, as a compiler whose source overruns into
; them, and reads on. Shows "O.. O.. R.. B.. R.. B.. R.. B..": the opens, and
; each read with the first byte it read. Expected with ONE.DAT all '1' and
; TWO.DAT all '2': O00 O00 R00 B31 R00 B32 R00 B32.
BDOS    equ     0005h

        org     0100h
        ld      hl, one
        call    name
        ld      de, work
        ld      bc, 15 * 256 + 'O'
        call    bdosfn
        ld      hl, work
        ld      de, save1
        ld      bc, 36
        ldir
        ld      hl, two
        call    name
        ld      de, work
        ld      bc, 15 * 256 + 'O'
        call    bdosfn
        ld      hl, work
        ld      de, save2
        ld      bc, 36
        ldir
        ; ONE's name and position, TWO's bytes 16-31
        ld      hl, save1
        ld      de, work
        ld      bc, 16
        ldir
        xor     a
        ld      (work + 32), a
        call    read
        ; TWO's FCB back whole
        ld      hl, save2
        ld      de, work
        ld      bc, 36
        ldir
        call    read
        ; text over bytes 16-31
        ld      hl, text
        ld      de, work + 16
        ld      bc, 16
        ldir
        call    read
        jp      crlf

; The 11 name bytes at HL into the work area, ex to rc cleared.
name:   ld      de, work + 1
        ld      bc, 11
        ldir
        xor     a
        ld      (work), a
        ld      (work + 12), a
        ld      (work + 13), a
        ld      (work + 14), a
        ld      (work + 15), a
        ld      (work + 32), a
        ret

read:   ld      a, 0FFh
        ld      (0080h), a
        ld      de, work
        ld      bc, 20 * 256 + 'R'
        call    bdosfn
        ld      a, (0080h)
        ld      b, 'B'
        jp      report


        include "bdosrep.inc"
        include "report.inc"
        include "hexout.inc"

one:    db      'ONE     DAT'
two:    db      'TWO     DAT'
text:   db      'BEGIN INTEGER I;'
work:   ds      36, 0
save1:  ds      36, 0
save2:  ds      36, 0
