; IOMIX.COM: spends its time in BDOS calls, as an assembler or a copier does.
; Each round writes a 32-character line with function 2, one call a character,
; makes IOMIX.TMP, writes 16 records to it, closes it, opens it again, reads
; the 16 records back, closes it and erases it. The tail gives the number of
; rounds (default 1). At the end: "rounds done", or "I/O failed" if a call
; reported an error.
BDOS    equ     0005h
RECORDS equ     16

        org     0100h
        ld      sp, stack
        call    tail_count
        ld      (rounds), de

round:  ld      hl, line        ; the console line, a character a call
putc:   ld      a, (hl)
        or      a
        jr      z, lined
        push    hl
        ld      e, a
        ld      c, 2
        call    BDOS
        pop     hl
        inc     hl
        jr      putc
lined:
        call    clear
        ld      c, 22           ; make
        call    fcbcall
        inc     a
        jr      z, failed
        ld      b, RECORDS
write:  push    bc
        ld      c, 21           ; write sequential
        call    fcbcall
        pop     bc
        or      a
        jr      nz, failed
        djnz    write
        ld      c, 16           ; close
        call    fcbcall
        inc     a
        jr      z, failed

        call    clear
        ld      c, 15           ; open
        call    fcbcall
        inc     a
        jr      z, failed
        ld      b, RECORDS
read:   push    bc
        ld      c, 20           ; read sequential
        call    fcbcall
        pop     bc
        or      a
        jr      nz, failed
        djnz    read
        ld      c, 16           ; close
        call    fcbcall
        ld      c, 19           ; delete
        call    fcbcall

        ld      hl, (rounds)
        dec     hl
        ld      (rounds), hl
        ld      a, h
        or      l
        jr      nz, round
        ld      de, done
        jr      report
failed: ld      de, fail
report: ld      c, 9
        call    BDOS
        jp      0

; The FCB's fields after the name back to 0, for a new make or open.
clear:  ld      hl, fcb + 12
        ld      b, 36 - 12
zero:   ld      (hl), 0
        inc     hl
        djnz    zero
        ret

        include "fcbcall.inc"
        include "tail.inc"

rounds: dw      0
fcb:    db      0, 'IOMIX   TMP'
        ds      36 - 12
line:   db      'the quick brown fox jumps over', 13, 10, 0
done:   db      'rounds done', 13, 10, '$'
fail:   db      'I/O failed', 13, 10, '$'
        ds      64
stack:
