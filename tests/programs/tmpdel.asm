; TMPDEL.COM: works like a compiler with temporary files. It makes T1.$$$ and
; T2.$$$, writes a record to each, deletes both while they are still open,
; goes on writing and reading through the open FCBs, closes them, and then
; searches for any file left. Shows "M.. M.. D.. D.. W.. R.. C.. C.. S..":
; the second delete and the closes FF (the files are gone from the
; directory, as on CP/M), the rest 00, and a final search result of FF when
; nothing stayed behind.
BDOS    equ     0005h

        org     0100h
        ld      de, fcb1
        call    make
        ld      de, fcb2
        call    make
        ld      de, fcb1
        call    write
        ld      de, fcb2
        call    write
        ; Delete both by a pattern while they are open.
        ld      de, pattern
        ld      c, 19
        call    BDOS
        ld      b, 'D'
        call    report
        ld      de, fcb2
        ld      c, 19
        call    BDOS
        ld      b, 'D'
        call    report          ; already gone: FF
        ; The open FCBs still write and read their files.
        ld      de, fcb1
        call    write
        ld      b, 'W'
        call    report
        xor     a
        ld      (fcb1 + 32), a
        ld      de, fcb1
        ld      c, 20
        call    BDOS
        ld      b, 'R'
        call    report
        ld      de, fcb1
        ld      c, 16
        call    BDOS
        ld      b, 'C'
        call    report
        ld      de, fcb2
        ld      c, 16
        call    BDOS
        ld      b, 'C'
        call    report
        ld      de, pattern
        ld      c, 17
        call    BDOS
        ld      b, 'S'
        call    report
        jp      crlf

make:   ld      c, 22
        call    BDOS
        ld      b, 'M'
        jr      report

write:  push    de
        ld      de, 0080h
        ld      c, 26
        call    BDOS
        pop     de
        ld      c, 21
        jp      BDOS

        include "report.inc"
        include "hexout.inc"

fcb1:   db      0, 'T1      $$$'
        ds      24
fcb2:   db      0, 'T2      $$$'
        ds      24
pattern: db     0, 'T?      $$$'
        ds      24
