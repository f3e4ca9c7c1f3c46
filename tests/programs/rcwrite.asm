; RCWRITE.COM: the record count as a toolchain's assembler reads it. Makes
; RC.TMP, writes three records and shows the FCB's rc (K..); then reads the
; file back from record 0 for as many records as rc says and shows how many
; it got (N..) and the result of one read more (E..). Then a random write of
; record 140, the 13th of the second extent, and rc after it (X..).
; Expected: K03 N03 E01 X0D.
BDOS    equ     0005h

        org     0100h
        ld      de, fcb
        ld      c, 19
        call    BDOS
        ld      de, fcb
        ld      c, 22
        call    BDOS
        ld      b, 3
wr:     push    bc
        ld      de, fcb
        ld      c, 21
        call    BDOS
        pop     bc
        djnz    wr
        ld      a, (fcb + 15)
        ld      b, 'K'
        call    report
        ; read back up to rc
        xor     a
        ld      (fcb + 32), a
        ld      a, (fcb + 15)
        ld      b, a
        ld      c, 0
        or      a
        jr      z, counted
rd:     push    bc
        ld      de, fcb
        ld      c, 20
        call    BDOS
        pop     bc
        or      a
        jr      nz, counted
        inc     c
        djnz    rd
counted:
        ld      a, c
        ld      b, 'N'
        call    report
        ld      de, fcb
        ld      c, 20
        ld      b, 'E'
        call    bdosrep
        ; random write of record 140
        ld      hl, 140
        ld      (fcb + 33), hl
        xor     a
        ld      (fcb + 35), a
        ld      de, fcb
        ld      c, 34
        call    BDOS
        ld      a, (fcb + 15)
        ld      b, 'X'
        call    report
        ld      de, fcb
        ld      c, 16
        call    BDOS
        jp      crlf

        include "bdosrep.inc"
        include "report.inc"
        include "hexout.inc"

fcb:    db      0, 'RC      TMP'
        ds      24, 0
