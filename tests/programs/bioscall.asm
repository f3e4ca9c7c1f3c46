; BIOSCALL.COM: the BIOS entries that return, called through the jump table.
; Expects one key waiting when it starts (after the one the loader drops).
BDOS    equ     0005h
CONST   equ     0F806h
CONIN   equ     0F809h
CONOUT  equ     0F80Ch
LIST    equ     0F80Fh
PUNCH   equ     0F812h
READER  equ     0F815h
SELDSK  equ     0F81Bh
SETDMA  equ     0F824h
LISTST  equ     0F82Dh
SECTRAN equ     0F830h

        org     0100h
        ; The key first: BDOS output would take it into its look-ahead.
        ld      b, 55h
        ld      h, 66h
        call    CONST
        ld      (status), a
        ld      a, b
        ld      (kept_b), a
        ld      a, h
        ld      (kept_h), a
        call    CONIN
        ld      (key), a

        ; CONOUT writes past the BDOS's column count: the TAB expands from column 1.
        ld      e, 'a'
        ld      c, 2
        call    BDOS
        ld      c, 'b'
        call    CONOUT
        ld      c, 'c'
        call    CONOUT
        ld      e, 9
        ld      c, 2
        call    BDOS
        ld      e, '|'
        ld      c, 2
        call    BDOS
        call    crlf

        ld      a, (status)     ; CONST with a key waiting, B and H kept
        call    phex
        ld      a, (kept_b)
        call    phex
        ld      a, (kept_h)
        call    phex
        ld      a, (key)        ; CONIN
        call    phex
        call    READER
        call    phex
        call    LISTST
        call    phex
        ld      c, 'L'          ; the printer and the punch take it silently
        call    LIST
        ld      c, 'P'
        call    PUNCH
        ld      bc, 0005h
        ld      de, 1234h
        call    SECTRAN         ; HL = BC
        call    phl
        ld      c, 4
        call    SELDSK          ; no drive E: HL = 0
        call    phl
        call    crlf

        ; SETDMA moves the address where a search puts its entry.
        ld      bc, 2000h
        call    SETDMA
        ld      de, fcb
        ld      c, 17
        call    BDOS
        call    phex
        ld      hl, 2001h
        ld      b, 11
name:   ld      a, (hl)
        and     7Fh
        call    pchar
        inc     hl
        djnz    name
        call    crlf

        ld      c, 1
        call    SELDSK          ; drive B: HL = the DPH
        call    phl
        call    crlf
        ret

; Writes HL as four hex digits and a blank.
phl:    push    hl
        ld      a, h
        call    phexd
        pop     hl
        ld      a, l
        jr      phex

crlf:   ld      a, 13
        call    pchar
        ld      a, 10
        jr      pchar

        include "hexout.inc"
fcb:    db      0, '????????', '???', 0, 0, 0, 0
        ds      20
status: db      0
kept_b: db      0
kept_h: db      0
key:    db      0
