; MKSUB.COM: builds A:$$$.SUB as the batch tool does (see batch.inc). The
; batch:
;   args one / user 2 / args three
BDOS    equ     0005h

        org     0100h
        ld      hl, lines
        jp      write_batch

        include "batch.inc"
        include "fcbcall.inc"

lines:  db      10, 'ARGS THREE'    ; last line first
        db      6, 'USER 2'
        db      8, 'args one'
        db      0
