; MKDIRTY.COM: makes its output file the way some assemblers and compilers
; do, through an FCB whose s2 byte still holds a byte of the program's own
; image (54h), writes one record of 'A's and closes it; then opens the file
; again through a clean FCB and reads the record back. Shows
; "M.. S.. W.. C.. O.. R.. B..": the results of make, the s2 byte make left,
; write, close, open and read, and the first byte read. Expected:
; M00 S00 W00 C00 O00 R00 B41.
BDOS    equ     0005h

        org     0100h
        ld      de, 0080h
        ld      c, 26
        call    BDOS
        ld      de, dirty
        ld      c, 19
        call    BDOS            ; no old output file
        ld      de, dirty
        ld      bc, 22 * 256 + 'M'
        call    bdosfn
        ld      a, (dirty + 14)
        ld      b, 'S'
        call    report
        ld      a, 'A'
        call    fill_dma
        ld      de, dirty
        ld      bc, 21 * 256 + 'W'
        call    bdosfn
        ld      de, dirty
        ld      bc, 16 * 256 + 'C'
        call    bdosfn
        ld      hl, 0080h
        ld      (hl), 0
        ld      de, clean
        ld      bc, 15 * 256 + 'O'
        call    bdosfn
        ld      de, clean
        ld      bc, 20 * 256 + 'R'
        call    bdosfn
        ld      a, (0080h)
        ld      b, 'B'
        call    report
        jp      crlf


        include "bdosrep.inc"
        include "report.inc"
        include "hexout.inc"
        include "dmafill.inc"

dirty:  db      0, 'DIRTY   OUT', 0, 0, 54h, 0
        ds      16, 0
        db      0, 0, 0, 0
clean:  db      0, 'DIRTY   OUT'
        ds      24, 0
