; PBASIC.COM: the keyboard habits of a CP/M BASIC. At "Ok" it reads a line
; with function 10. A line starting with a digit is a program line and is
; kept; the commands:
;   LIST     the program through function 2, looking for a key with
;            function 6 (E = 0FFh) after every character: Ctrl-C gives
;            "Break", any other key is taken and dropped, as MBASIC drops it
;   PRINT t  t through function 2, looking with function 11 after every
;            character and reading a key it finds with function 1: Ctrl-C
;            gives "Break", another key is dropped
;   SYSTEM   ends with JP 0
; Anything else is "Syntax error". So keys that reach it while it prints are
; lost for its next prompt.
BDOS    equ     0005h
CTRLC   equ     03h

        org     0100h
        ld      sp, stack
        ld      hl, prog
        ld      (pend), hl
prompt: call    basic_line
        jr      c, store
        ld      hl, line + 2
        ld      de, wlist
        call    word
        jr      z, list
        ld      hl, line + 2
        ld      de, wprint
        call    word
        jr      z, print
        ld      hl, line + 2
        ld      de, wsystem
        call    word
        jp      z, 0
        ld      de, msgsyntax
        ld      c, 9
        call    BDOS
        jp      prompt

; A program line: its text and a NUL go to the end of the program.
store:  ld      hl, line + 2
        ld      de, (pend)
copyln: ld      a, (hl)
        ld      (de), a
        inc     hl
        inc     de
        or      a
        jr      nz, copyln
        ld      (pend), de
        jp      prompt

list:   ld      hl, prog
lline:  ld      de, (pend)
        or      a
        sbc     hl, de
        add     hl, de
        jp      nc, prompt
lchar:  ld      a, (hl)
        inc     hl
        or      a
        jr      z, lend
        call    put
        push    hl
        ld      e, 0FFh
        ld      c, 6
        call    BDOS
        pop     hl
        cp      CTRLC
        jr      z, break
        jr      lchar
lend:   push    hl
        ld      de, crlf
        ld      c, 9
        call    BDOS
        pop     hl
        jr      lline

; PRINT: the text after the word, key checks with function 11 between.
print:  ld      hl, line + 2 + 5
pchar2: ld      a, (hl)
        inc     hl
        or      a
        jr      z, pdone
        call    put
        push    hl
        ld      c, 11
        call    BDOS
        or      a
        jr      z, nokey
        ld      c, 1
        call    BDOS
        cp      CTRLC
        jr      z, break
nokey:  pop     hl
        jr      pchar2
pdone:  ld      de, crlf
        ld      c, 9
        call    BDOS
        jp      prompt

break:  ld      sp, stack
        ld      de, msgbreak
        ld      c, 9
        call    BDOS
        jp      prompt

; Z when the text at HL starts with the upper-case word at DE (a NUL ends
; it), in any case.
word:   ld      a, (de)
        or      a
        ret     z
        ld      a, (hl)
        and     0DFh
        ex      de, hl
        cp      (hl)
        ex      de, hl
        ret     nz
        inc     hl
        inc     de
        jr      word

; A through function 2, keeping HL.
put:    push    hl
        ld      e, a
        ld      c, 2
        call    BDOS
        pop     hl
        ret

        include "basicline.inc"

wlist:   db     'LIST', 0
wprint:  db     'PRINT', 0
wsystem: db     'SYSTEM', 0
msgok:   db     'Ok', 13, 10, '$'
msgsyntax: db   'Syntax error', 13, 10, '$'
msgbreak:  db   13, 10, 'Break', 13, 10, '$'
crlf:    db     13, 10, '$'
pend:    dw     0
line:    ds     103
         ds     64
stack:
prog:
