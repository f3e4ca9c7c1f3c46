; MKSUB.COM: builds A:$$$.SUB as the batch tool does: one record per line,
; byte 0 the length, then the text, the last line of the batch written first,
; so that the first line is the file's last record. The batch:
;   args one / user 2 / args three
BDOS    equ     0005h

        org     0100h
        ld      c, 19           ; delete any old batch
        call    fcbcall
        ld      c, 22           ; make
        call    fcbcall
        inc     a
        jr      z, failed
        ld      hl, line3       ; last line first
        call    record
        ld      hl, line2
        call    record
        ld      hl, line1
        call    record
        ld      c, 16           ; close
        jp      fcbcall
failed: ld      de, nomake
        ld      c, 9
        call    BDOS
        ret

; Writes the line at HL (length byte, text) as one record, zero-filled.
record: push    hl
        ld      hl, 0080h
        ld      b, 128
clear:  ld      (hl), 0
        inc     hl
        djnz    clear
        pop     hl
        ld      c, (hl)
        inc     c               ; the length byte and the text
        ld      b, 0
        ld      de, 0080h
        ldir
        ld      c, 21           ; write sequential
        jp      fcbcall

        include "fcbcall.inc"

line1:  db      8, 'args one'
line2:  db      6, 'USER 2'
line3:  db      10, 'ARGS THREE'
nomake: db      'cannot make $$$.SUB', 13, 10, '$'
fcb:    db      1, '$$$     SUB'    ; drive A whatever the current drive
        ds      24, 0
