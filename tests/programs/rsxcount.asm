; RSXCOUNT.COM: a minimal resident extension that counts the BDOS calls of
; the programs run after it. When 0006h names the BDOS entry (its low byte
; 06h) it installs itself and says "INSTALLED"; when its own entry is there
; it reports the count instead, through a function of its own (E0h). Both
; ways it first shows "T...." the address at 0006h.
BDOS    equ     0005h
RBASE     equ     0E700h          ; where the resident part runs
OFS     equ     RBASE - rstart    ; added to every absolute address inside it
CCP     equ     RBASE + 100h      ; the command processor's image
COUNT_FN equ    0E0h

        org     0100h
        ld      c, COUNT_FN     ; first, so that the report's own calls do not count
        call    BDOS
        ld      (counted), hl
        ld      (answer), a
        ld      hl, (0006h)
        ld      b, 'T'
        call    pword
        ld      a, (0006h)
        cp      06h
        jp      z, install
        ld      a, (answer)
        cp      0A5h
        jr      nz, other
        ld      hl, (counted)
        ld      b, 'N'
        call    pword
        jp      crlf
other:  ld      de, msg_other
        ld      c, 9
        jp      BDOS

        include "rsx.inc"
        include "report.inc"
        include "hexout.inc"

msg_inst:  db   'INSTALLED', 13, 10, '$'
msg_room:  db   'NOT BELOW THE COMMAND PROCESSOR', 13, 10, '$'
msg_other: db   'ANOTHER EXTENSION', 13, 10, '$'
counted:   dw   0
answer:    db   0

; The resident part.
rstart:
entry:  ld      a, c
        cp      COUNT_FN
        jr      z, tell
        push    hl
        ld      hl, (count + OFS)
        inc     hl
        ld      (count + OFS), hl
        pop     hl
passto: jp      0               ; the BDOS
tell:   ld      hl, (count + OFS)
        ld      a, 0A5h
        ret
        include "rsxboot.inc"
count:  dw      0
        ds      32
rstack:
rend:
