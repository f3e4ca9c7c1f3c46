; PWAIT.COM: a program that waits for keys by polling, as games, menus and
; terminal programs do. At its prompt "> " it polls until a key comes, with
; the reader its tail names, echoes each key with function 2, and at a CR
; shows the line as "[line]"; the line "quit" ends it.
;   6  function 6 with E = 0FFh (the default)
;   F  function 6 with E = 0FEh until a key waits, then with E = 0FFh
;   S  function 11, then function 1 (its echo is left to function 1)
;   B  BIOS CONST, then BIOS CONIN
BDOS    equ     0005h
CONST   equ     0F806h
CONIN   equ     0F809h
CR      equ     13

        org     0100h
        ld      sp, stack
        call    tail_char
        ld      (mode), a
prompt: ld      de, msgprompt
        ld      c, 9
        call    BDOS
        ld      hl, line
        ld      (lend), hl
nextkey:
        call    getkey
        cp      CR
        jr      z, endline
        ld      hl, (lend)
        ld      (hl), a
        inc     hl
        ld      (lend), hl
        jr      nextkey
endline:
        ld      hl, (lend)
        ld      (hl), '$'
        ld      de, msgopen
        ld      c, 9
        call    BDOS
        ld      de, line
        ld      c, 9
        call    BDOS
        ld      de, msgclose
        ld      c, 9
        call    BDOS
        ld      hl, line
        ld      de, quit
        ld      b, 5
cmp:    ld      a, (de)
        cp      (hl)
        jr      nz, prompt
        inc     hl
        inc     de
        djnz    cmp
        jp      0

; Polls until a key comes and returns it in A, echoed.
getkey: ld      a, (mode)
        cp      'S'
        jr      z, bystatus
        cp      'B'
        jr      z, bybios
        cp      'F'
        jr      z, bystate
bydirect:
        ld      e, 0FFh
        ld      c, 6
        call    BDOS
        or      a
        jr      z, bydirect
        jr      echo
bystate:
        ld      e, 0FEh
        ld      c, 6
        call    BDOS
        or      a
        jr      z, bystate
        ld      e, 0FFh
        ld      c, 6
        call    BDOS
        jr      echo
bystatus:
        ld      c, 11
        call    BDOS
        or      a
        jr      z, bystatus
        ld      c, 1            ; function 1 echoes it
        jp      BDOS
bybios: call    CONST
        or      a
        jr      z, bybios
        call    CONIN
echo:   push    af
        ld      e, a
        ld      c, 2
        call    BDOS
        pop     af
        ret

include "tail.inc"

mode:   db      '6'
msgprompt: db   13, 10, '> $'
msgopen:  db    13, 10, '[$'
msgclose: db    ']$'
quit:   db      'quit$'
lend:   dw      0
line:   ds      128
        ds      64
stack:
