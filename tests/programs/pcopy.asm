; PCOPY.COM: the keyboard habit of a CP/M copier. "PCOPY *.TXT" copies every
; file the first FCB matches to a file of the same name with type BAK,
; record by record, printing nothing meanwhile; before each file after the
; first it looks for a key with function 11, as PIP does to let the user
; stop a long copy: a key found is read with function 1 and the copy ends
; with "ABORTED". At the end it prints "copied" and the number of files.
BDOS    equ     0005h
FCB     equ     005Ch
DMA     equ     0080h

        org     0100h
        ld      sp, stack
        call    collect_names
        ld      hl, names
next:   ld      de, (nend)
        or      a
        sbc     hl, de
        add     hl, de
        jr      nc, done
        push    hl
        ld      a, (count)
        or      a
        jr      z, first
        ld      c, 11
        call    BDOS
        or      a
        jr      nz, aborted
first:  pop     hl
        push    hl
        call    copy
        ld      hl, count
        inc     (hl)
        pop     hl
        ld      de, 11
        add     hl, de
        jr      next
done:   ld      de, msgdone
        ld      c, 9
        call    BDOS
        ld      a, (count)
        call    phex
        call    crlf
        jp      0
aborted:
        ld      c, 1
        call    BDOS
        ld      de, msgabort
        ld      c, 9
        call    BDOS
        jp      0

; Copies the file whose 11-byte name is at HL to NAME.BAK.
copy:   push    hl
        ld      de, src + 1
        ld      bc, 11
        ldir
        pop     hl
        ld      de, dst + 1
        ld      bc, 8
        ldir
        ld      hl, baktype
        ld      bc, 3
        ldir
        ld      hl, src + 12
        call    clearfcb
        ld      hl, dst + 12
        call    clearfcb
        ld      de, dst
        ld      c, 19
        call    BDOS
        ld      de, dst
        ld      c, 22
        call    BDOS
        ld      de, src
        ld      c, 15
        call    BDOS
cloop:  ld      de, src
        ld      c, 20
        call    BDOS
        or      a
        jr      nz, cdone
        ld      de, dst
        ld      c, 21
        call    BDOS
        jr      cloop
cdone:  ld      de, dst
        ld      c, 16
        call    BDOS
        ld      de, src
        ld      c, 16
        jp      BDOS

; Clears the 24 bytes after an FCB's name.
clearfcb:
        ld      b, 24
clear1: ld      (hl), 0
        inc     hl
        djnz    clear1
        ret

include "hexout.inc"
include "names.inc"
include "report.inc"

baktype: db     'BAK'
msgdone: db     'copied $'
msgabort: db    'ABORTED', 13, 10, '$'
count:  db      0
src:    db      0
        ds      35
dst:    db      0
        ds      35
nend:   dw      0
        ds      64
stack:
names:
