; LPRINT.COM: prints a line on the list device with BDOS function 5, as a
; BASIC's LPRINT does, then asks BIOS LISTST whether the printer is ready
; and shows "ready" or "not ready" on the console.
BDOS    equ     0005h

        org     0100h
        call    bios_find
        ld      hl, line
print:  ld      a, (hl)
        or      a
        jr      z, status
        push    hl
        ld      e, a
        ld      c, 5            ; list output
        call    BDOS
        pop     hl
        inc     hl
        jr      print
status: call    listst
        ld      de, ready
        or      a
        jr      nz, show
        ld      de, unready
show:   ld      c, 9            ; print string
        jp      BDOS

        include "biosfind.inc"

line:   db      'LPRINT works', 13, 10, 0
ready:  db      'ready$'
unready: db     'not ready$'
