; PLANTSUB.COM: leaves a batch in A:$$$.SUB, as the batch tool does (a record
; per line, length byte first, the first line last), whose lines try to take
; drive B: out of the drive directories and write there:
;   b: / cd ../outside / a: / save 1 b:victim.txt / era b:keep.txt
BDOS    equ     0005h

        org     0100h
        ld      c, 19           ; delete any old batch
        call    fcbcall
        ld      c, 22           ; make
        call    fcbcall
        inc     a
        jr      z, failed
        ld      hl, lines       ; the lines, last first
next:   ld      a, (hl)
        or      a
        jr      z, done
        push    hl
        call    record
        pop     hl
        ld      e, (hl)
        ld      d, 0
        add     hl, de
        inc     hl
        jr      next
done:   ld      c, 16           ; close
        jp      fcbcall
failed: ld      de, nomake
        ld      c, 9
        jp      BDOS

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

lines:  db      14, 'era b:keep.txt'
        db      19, 'save 1 b:victim.txt'
        db      2, 'a:'
        db      13, 'cd ../outside'
        db      2, 'b:'
        db      0
nomake: db      'cannot make $$$.SUB', 13, 10, '$'
fcb:    db      1, '$$$     SUB'    ; drive A whatever the current drive
        ds      24, 0
