; FILEOPS.COM: rename, file attributes and zero-fill writes as a copier or a
; BASIC uses them, on the two files named in the command (FCBs at 005Ch and
; 006Ch). Shows each BDOS result:
;   R.. rename first to second (which exists: FF)
;   A.. make the first read-only
;   R.. rename it to NEWNAME.TXT (read-only: FF)
;   A.. make it writable again
;   R.. rename it to NEWNAME.TXT (00)
;   M.. F.. C.. make ZERO.DAT, write random with zero fill at record 3, close
BDOS    equ     0005h
FCB1    equ     005Ch
FCB2    equ     006Ch

        org     0100h
        ld      sp, stack
        ; Keep the first name before the FCBs are used.
        ld      hl, FCB1
        ld      de, first
        ld      bc, 12
        ldir
        ld      hl, FCB2
        call    rename

        ld      a, 80h
        call    attrs
        call    tonew
        xor     a
        call    attrs
        call    tonew

        ld      de, zero
        ld      c, 22
        call    BDOS
        ld      b, 'M'
        call    report
        ld      a, 'Z'
        call    fill_dma
        ld      a, 3
        ld      (zero + 33), a
        ld      de, zero
        ld      c, 40
        call    BDOS
        ld      b, 'F'
        call    report
        ld      de, zero
        ld      c, 16
        call    BDOS
        ld      b, 'C'
        call    report
        call    crlf
        jp      0

; Sets the first file's attributes: A is the read-only bit of t1.
attrs:  ld      hl, first
        ld      de, attfcb
        ld      bc, 12
        ldir
        ld      hl, attfcb + 9
        or      (hl)
        ld      (hl), a
        ld      de, attfcb
        ld      c, 30
        call    BDOS
        ld      b, 'A'
        jr      report

; Renames the first file to NEWNAME.TXT.
tonew:  ld      hl, newname
; Renames the first file to the name (drive, name, type) at HL.
rename: ld      de, renfcb + 16
        ld      bc, 12
        ldir
        ld      hl, first
        ld      de, renfcb
        ld      bc, 12
        ldir
        ld      de, renfcb
        ld      c, 23
        call    BDOS
        ld      b, 'R'
        jr      report

        include "report.inc"
        include "hexout.inc"
        include "dmafill.inc"

newname: db     0, 'NEWNAME TXT'
zero:   db      0, 'ZERO    DAT'
        ds      24
first:  ds      12
attfcb: ds      36
renfcb: ds      36
        ds      64
stack:
