; LFEED.COM: a resident line feeder that works the way XSUB does. Run from
; a batch, it installs itself (see rsx.inc) and from then on answers the
; line input (BDOS function 10) of the programs the batch runs with the
; batch's next line: it opens A:$$$.SUB, reads its last record (byte 0 the
; length, then the text), lowers the record count, clears s2 and closes, so
; the file loses that line (and deletes the file when no line is left),
; then puts the line into the caller's buffer and echoes it. With no batch
; the call goes on to the BDOS. Set the DMA address back to 0080h after its
; reads, as a program that uses the default buffer expects.
BDOS    equ     0005h
RBASE   equ     0E600h          ; where the resident part runs, below CCP
OFS     equ     RBASE - rstart  ; added to every absolute address inside it
CCP     equ     0E800h          ; the command processor's image, 806h below 0006h's F006h
SUBFCB  equ     subfcb + OFS

        org     0100h
        ld      a, (0006h)
        cp      06h
        jp      z, install
        ld      de, msg_other
        ld      c, 9
        jp      BDOS

        include "rsx.inc"

msg_inst:  db   'LINE FEEDER INSTALLED', 13, 10, '$'
msg_room:  db   'NOT BELOW THE COMMAND PROCESSOR', 13, 10, '$'
msg_other: db   'ANOTHER EXTENSION', 13, 10, '$'

; The resident part.
rstart:
entry:  ld      a, c
        cp      10
        jr      z, feed
passto: jp      0               ; the BDOS
bdos:   jp      passto + OFS    ; the extension's own calls

feed:   push    de              ; the caller's buffer
        ld      hl, SUBFCB + 12 ; ex, s1, s2, rc, then d0-d15 and cr
        ld      b, 36 - 12
clear:  ld      (hl), 0
        inc     hl
        djnz    clear
        ld      de, SUBFCB
        ld      c, 15
        call    bdos + OFS
        inc     a
        jr      z, nobatch
        ld      a, (SUBFCB + 15)
        or      a
        jr      z, empty
        dec     a
        ld      (SUBFCB + 32), a        ; the last record
        ld      de, rbuf + OFS
        ld      c, 26
        call    bdos + OFS
        ld      de, SUBFCB
        ld      c, 20
        call    bdos + OFS
        push    af
        ld      de, 0080h
        ld      c, 26
        call    bdos + OFS
        pop     af
        or      a
        jr      nz, nobatch
        ld      hl, SUBFCB + 15
        dec     (hl)                    ; one line less
        xor     a
        ld      (SUBFCB + 14), a        ; s2: the FCB has changed, close records it
        ld      de, SUBFCB
        ld      c, 16
        call    bdos + OFS
        ld      a, (SUBFCB + 15)
        or      a
        call    z, delete + OFS
        pop     de
        ld      hl, rbuf + OFS
        ld      a, (de)                 ; the caller's maximum
        cp      (hl)
        jr      c, fits
        ld      a, (hl)                 ; the line's length
fits:   inc     de
        ld      (de), a
        or      a
        jr      z, echoed
        ld      b, a
copy:   inc     hl
        inc     de
        ld      a, (hl)
        ld      (de), a
        push    bc
        push    de
        push    hl
        ld      e, a
        ld      c, 2
        call    bdos + OFS
        pop     hl
        pop     de
        pop     bc
        djnz    copy
echoed: ld      e, 13
        ld      c, 2
        jp      bdos + OFS

empty:  call    delete + OFS
nobatch: pop    de
        ld      c, 10
        jp      bdos + OFS

delete: ld      de, SUBFCB
        ld      c, 19
        jp      bdos + OFS

        include "rsxboot.inc"

subfcb: db      1, '$$$     SUB'
        ds      24, 0
rbuf:   ds      128
        ds      32
rstack:
rend:
