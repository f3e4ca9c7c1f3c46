; WRITEFAR.COM: opens SHARED.DAT and writes record 40 (bytes 5120 to 5247) by
; random record, past what a small disk or a file size limit allows; with the
; argument E record 32 instead (bytes 4096 to 4223, right after 4 KB).
; Reports "O00" for the open and "W02" when the write finds no room.
BDOS    equ     0005h

        org     0100h
        ld      c, 15           ; open
        call    fcbcall
        ld      b, 'O'
        call    report
        ld      a, (005Dh)  ; the argument's first letter
        cp      'E'
        ld      a, 40
        jr      nz, far
        ld      a, 32
far:    ld      (fcb + 33), a   ; r0
        ld      a, 'F'
        call    fill_dma
        ld      c, 34           ; write random
        call    fcbcall
        ld      b, 'W'
        call    report
        jp      crlf

        include "fcbcall.inc"
        include "report.inc"
        include "hexout.inc"
        include "dmafill.inc"

fcb:    db      0, 'SHARED  DAT'
        ds      24, 0
