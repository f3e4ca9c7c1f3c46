; OUT2.COM: writes 1,000 rows through BDOS function 2, each the row number in
; five digits and 74 letters, A to Z over and over, then CR LF: 81,000
; characters, every one through the break check, as a program that prints a
; listing does.
BDOS    equ     0005h
ROWS    equ     1000

        org     0100h
        ld      hl, 0
row:    push    hl
        call    number
        ld      b, 74
        ld      a, (letter)
letters: push   bc
        push    af
        call    pchar
        pop     af
        inc     a
        cp      'Z' + 1
        jr      c, same
        ld      a, 'A'
same:   pop     bc
        djnz    letters
        ld      (letter), a
        ld      a, 13
        call    pchar
        ld      a, 10
        call    pchar
        pop     hl
        inc     hl
        ld      de, ROWS
        ld      a, h
        cp      d
        jr      nz, row
        ld      a, l
        cp      e
        jr      nz, row
        ret

; HL in five decimal digits.
number: ld      de, 10000
        call    digit
        ld      de, 1000
        call    digit
        ld      de, 100
        call    digit
        ld      de, 10
        call    digit
        ld      de, 1
digit:  ld      a, '0' - 1
count:  inc     a
        or      a
        sbc     hl, de
        jr      nc, count
        add     hl, de
        push    hl
        call    pchar
        pop     hl
        ret

        include "hexout.inc"

letter: db      'A'
