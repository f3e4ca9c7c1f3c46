; TERM_KEY.COM: reads keys with BDOS function 1 and shows each one's code in
; hex with direct console output, until the key 'q'. It says "keys:" first,
; so that a test knows the command processor's start of the program is over.
BDOS    equ     0005h

        org     0100h
        ld      de, ready
        ld      c, 9            ; print string
        call    BDOS
next:   ld      c, 1            ; console input
        call    BDOS
        cp      'q'
        ret     z
        push    af
        rrca
        rrca
        rrca
        rrca
        call    digit
        pop     af
        call    digit
        ld      a, ' '
        call    show
        jr      next

digit:  and     0Fh
        add     a, '0'
        cp      '9' + 1
        jr      c, show
        add     a, 'A' - '9' - 1
show:   ld      e, a
        ld      c, 6            ; direct console output: no break check
        jp      BDOS

ready:  db      'keys:$'
