; PLANTSUB.COM: leaves a batch in A:$$$.SUB, as the batch tool does (see
; batch.inc), whose lines try to take drive B: out of the drive directories
; and write there:
;   b: / cd ../outside / a: / save 1 b:victim.txt / era b:keep.txt
BDOS    equ     0005h

        org     0100h
        ld      hl, lines
        jp      write_batch

        include "batch.inc"
        include "fcbcall.inc"

lines:  db      14, 'era b:keep.txt'    ; last line first
        db      19, 'save 1 b:victim.txt'
        db      2, 'a:'
        db      13, 'cd ../outside'
        db      2, 'b:'
        db      0
