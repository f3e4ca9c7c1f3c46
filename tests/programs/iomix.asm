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
        ld      hl, 0081h
blank:  ld      a, (hl)         ; the tail starts with the blank after the name
        cp      ' '
        jr      nz, parse
        inc     hl
        jr      blank
parse:
        ld      de, 0
number: ld      a, (hl)
        sub     '0'
        jr      c, counted
        cp      10
        jr      nc, counted
        push    hl
        ld      h, d            ; DE = DE * 10 + digit
        ld      l, e
        add     hl, hl
        ld      d, h
        ld      e, l
        add     hl, hl
        add     hl, hl
        add     hl, de
        ld      e, a
        ld      d, 0
        add     hl, de
        ex      de, hl
        pop     hl
        inc     hl
        jr      number
counted:
        ld      a, d
        or      e
        jr      nz, start
        inc     de
start:  ld      (rounds), de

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

; BDOS function C on the file's FCB.
fcbcall:
        ld      de, fcb
        jp      BDOS

; The FCB's fields after the name back to 0, for a new make or open.
clear:  ld      hl, fcb + 12
        ld      b, 36 - 12
zero:   ld      (hl), 0
        inc     hl
        djnz    zero
        ret

rounds: dw      0
fcb:    db      0, 'IOMIX   TMP'
        ds      36 - 12
line:   db      'the quick brown fox jumps over', 13, 10, 0
done:   db      'rounds done', 13, 10, '$'
fail:   db      'I/O failed', 13, 10, '$'
        ds      64
stack:
