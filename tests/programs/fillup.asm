; FILLUP.COM: makes FILL.DAT and writes records into it, each filled with
; its own number, until a write does not report 0; then shows how many were
; written and that last result ("written 07 result 02").
BDOS    equ     0005h

        org     0100h
        ld      c, 22           ; make
        call    fcbcall
        ld      b, 'M'
        call    report
        ld      hl, 0
        ld      (count), hl
next:   ld      a, (count)
        call    fill_dma
        ld      c, 21           ; write sequential
        call    fcbcall
        or      a
        jr      nz, full
        ld      hl, count
        inc     (hl)
        jr      nz, next        ; at most 255 records
full:   push    af
        ld      de, written
        ld      c, 9
        call    BDOS
        ld      a, (count)
        call    phex
        ld      de, result
        ld      c, 9
        call    BDOS
        pop     af
        call    phex
        ld      c, 16           ; close
        call    fcbcall
        jp      crlf

        include "fcbcall.inc"
        include "report.inc"
        include "hexout.inc"
        include "dmafill.inc"

count:  dw      0
written: db     'written $'
result: db      'result $'
fcb:    db      0, 'FILL    DAT'
        ds      24, 0
