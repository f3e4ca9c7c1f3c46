; CCOMP.COM: the file and exit habits of a CP/M C compiler and linker in one.
; "CCOMP MAIN.C UTIL.C" reads the sources that the default FCBs name, record
; by record with function 20, and writes their records in turn with function
; 21 into MAIN.OUT (the first source's name, type OUT), after deleting any
; old one. It tells the result with function 108: 0 when every source was
; read and written; 0xFF00 when a source is missing or holds an '@' (a
; syntax error), after it has deleted the half-written output, as compilers
; do. One line per source, "compiling NAME", and "errors" or "done" at the end.
BDOS    equ     0005h
FCB1    equ     005Ch
FCB2    equ     006Ch
DMA     equ     0080h
FAILED  equ     0FF00h

        org     0100h
        ld      sp, stack
        ; The FCBs overlap at 006Ch: copy both names first.
        ld      hl, FCB1
        ld      de, src1
        call    copyname
        ld      hl, FCB2
        ld      de, src2
        call    copyname
        ld      hl, FCB1
        ld      de, output
        call    copyname
        ld      hl, outtype
        ld      de, output + 9
        ld      bc, 3
        ldir
        ld      de, output
        ld      c, 19
        call    BDOS
        ld      de, output
        ld      c, 22
        call    BDOS
        inc     a
        jr      z, failed
        ld      hl, src1
        call    compile
        jr      c, failed
        ld      a, (src2 + 1)
        cp      ' '
        jr      z, linked
        ld      hl, src2
        call    compile
        jr      c, failed
linked: ld      de, output
        ld      c, 16
        call    BDOS
        ld      de, 0
        ld      c, 108
        call    BDOS
        ld      de, msgdone
        ld      c, 9
        call    BDOS
        jp      0

failed: ld      de, output
        ld      c, 16
        call    BDOS
        ld      de, output
        ld      c, 19
        call    BDOS
        ld      de, FAILED
        ld      c, 108
        call    BDOS
        ld      de, msgerr
        ld      c, 9
        call    BDOS
        jp      0

; Reads the source whose FCB is at HL into the output. Carry set on an error.
compile:
        ld      (srcfcb), hl
        ld      de, msgcomp
        ld      c, 9
        call    BDOS
        ld      hl, (srcfcb)
        ld      b, 8
        inc     hl
showname:
        ld      a, (hl)
        cp      ' '
        jr      z, shown
        call    pchar
        inc     hl
        djnz    showname
shown:  call    crlf
        ld      de, (srcfcb)
        ld      c, 15
        call    BDOS
        inc     a
        scf
        ret     z
nextrec:
        ld      de, (srcfcb)
        ld      c, 20
        call    BDOS
        or      a
        ret     nz              ; the end of the source: carry clear
        ld      hl, DMA
        ld      b, 128
scan:   ld      a, (hl)
        cp      '@'
        scf
        ret     z
        inc     hl
        djnz    scan
        ld      de, output
        ld      c, 21
        call    BDOS
        or      a
        jr      z, nextrec
        scf
        ret

include "copyname.inc"
include "hexout.inc"
include "report.inc"

outtype: db     'OUT'
msgcomp: db     'compiling $'
msgdone: db     'done', 13, 10, '$'
msgerr:  db     'errors', 13, 10, '$'
srcfcb:  dw     0
src1:    ds     36
src2:    ds     36
output:     ds     36
         ds     64
stack:
