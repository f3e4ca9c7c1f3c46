; LINEIN.COM: reads lines as a BASIC reads a program typed or pasted in,
; answers each one with "=[line]" and a few more characters through function
; 2, and stops at the line "END", then says how many lines it took. The lines
; are read with BDOS function 10, or with the tail B by a line editor of its
; own on BIOS CONIN and CONOUT.
BDOS    equ     0005h
CONIN   equ     0F809h
CONOUT  equ     0F80Ch
CR      equ     13

        org     0100h
        call    tail_char       ; the mode
        ld      (mode), a
next:   ld      e, '?'
        call    put
        call    read_line
        ld      hl, (count)
        inc     hl
        ld      (count), hl
        ld      de, open
        call    text
        ld      a, (line + 1)
        ld      b, a
        ld      hl, line + 2
echo:   ld      a, b
        or      a
        jr      z, echoed
        ld      e, (hl)
        push    hl
        push    bc
        call    put
        pop     bc
        pop     hl
        inc     hl
        dec     b
        jr      echo
echoed: ld      de, close
        call    text
        ld      a, (line + 1)   ; "END" ends the input
        cp      3
        jr      nz, next
        ld      hl, (line + 2)
        ld      de, 'E' + 256 * 'N'
        or      a
        sbc     hl, de
        jr      nz, next
        ld      a, (line + 4)
        cp      'D'
        jr      nz, next
        ld      de, total
        call    text
        ld      a, (count)
        call    phexd
        ld      e, 13
        call    put
        ld      e, 10
        jr      put

read_line: ld    a, (mode)
        cp      'B'
        jr      z, bios_line
        ld      de, line
        ld      c, 10           ; read console buffer
        jp      BDOS
bios_line: ld   hl, line + 2
        ld      b, 0
bios_key: push  hl
        push    bc
        call    CONIN
        pop     bc
        pop     hl
        cp      CR
        jr      z, bios_end
        ld      (hl), a
        inc     hl
        inc     b
        push    hl
        push    bc
        ld      c, a
        call    CONOUT
        pop     bc
        pop     hl
        jr      bios_key
bios_end: ld    a, b
        ld      (line + 1), a
        ret

; The '$'-ended string at DE through function 2, character by character.
text:   ld      a, (de)
        cp      '$'
        ret     z
        push    de
        ld      e, a
        call    put
        pop     de
        inc     de
        jr      text

put:    ld      c, 2            ; console output, with the break check
        jp      BDOS

        include "tail.inc"
        include "hexout.inc"

open:   db      13, 10, '=[$'
close:  db      '] ok', 13, 10, '$'
total:  db      'lines:$'
mode:   db      0
count:  dw      0
line:   db      100, 0
        ds      100
