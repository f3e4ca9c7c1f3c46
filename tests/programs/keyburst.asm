; KEYBURST.COM: writes "ready:" and then about 1.5 s of dots through BDOS
; function 2, whose break check holds one key typed meanwhile, and then reads
; keys up to a CR with the reader its tail names, and shows them after "got:":
;   L  function 10, one line
;   1  function 1, key by key
;   B  BIOS CONST and CONIN, polled during the output too (as a BASIC does)
;   6  function 6 with E = 0FFh, polled during the output too
BDOS    equ     0005h
CONST   equ     0F806h
CONIN   equ     0F809h
CR      equ     13
DOTS    equ     1500

        org     0100h
        call    tail_char       ; the mode
        ld      (mode), a
        ld      de, ready
        ld      c, 9            ; print string
        call    BDOS

        ld      hl, DOTS
dots:   push    hl
        ld      e, '.'
        ld      c, 2            ; console output, with the break check
        call    BDOS
        call    poll
        ld      hl, 400         ; about a millisecond at 10 MHz
delay:  dec     hl
        ld      a, h
        or      l
        jr      nz, delay
        pop     hl
        dec     hl
        ld      a, h
        or      l
        jr      nz, dots

        ld      a, (mode)
        cp      'L'
        jr      z, by_line
rest:   ld      a, (done)
        or      a
        jr      nz, show
        call    read_key
        call    store
        jr      rest

by_line: ld     de, line
        ld      c, 10           ; read console buffer
        call    BDOS
        ld      a, (line + 1)
        ld      b, a
        ld      hl, line + 2
copy:   ld      a, b
        or      a
        jr      z, show
        ld      a, (hl)
        push    hl
        push    bc
        call    store
        pop     bc
        pop     hl
        inc     hl
        dec     b
        jr      copy

show:   ld      de, got
        ld      c, 9
        call    BDOS
        ld      hl, keys
show_key: ld    a, (hl)
        or      a
        jr      z, shown
        push    hl
        call    pchar
        pop     hl
        inc     hl
        jr      show_key
shown:  ld      de, closing
        ld      c, 9
        jp      BDOS

; During the output: the BIOS and function 6 readers take what is there.
poll:   ld      a, (done)
        or      a
        ret     nz
        ld      a, (mode)
        cp      'B'
        jr      z, poll_bios
        cp      '6'
        ret     nz
        ld      e, 0FFh
        ld      c, 6            ; direct console input: 0 when no key
        call    BDOS
        or      a
        ret     z
        jr      store
poll_bios: call CONST
        or      a
        ret     z
        call    CONIN
        jr      store

; A key by the mode's reader, waiting for it.
read_key: ld    a, (mode)
        cp      'B'
        jp      z, CONIN
        cp      '6'
        jr      z, read_direct
        ld      c, 1            ; console input
        jp      BDOS
read_direct: ld e, 0FFh
        ld      c, 6
        call    BDOS
        or      a
        jr      z, read_direct
        ret

; Keeps the key A; a CR ends the input.
store:  cp      CR
        jr      nz, keep
        ld      a, 1
        ld      (done), a
        ret
keep:   ld      hl, (next)
        ld      (hl), a
        inc     hl
        ld      (hl), 0
        ld      (next), hl
        ret

        include "tail.inc"
        include "hexout.inc"

ready:  db      'ready:$'
got:    db      13, 10, 'got:$'
closing: db     '<', 13, 10, '$'
mode:   db      0
done:   db      0
next:   dw      keys
line:   db      80, 0
        ds      80
keys:   db      0
        ds      100
