; EDSAVE.COM: a line editor that saves the way CP/M editors do. It reads the
; file named in the first FCB (if it exists) and keeps it open, appends every
; line typed until an empty one, then writes NAME.$$$, deletes NAME.BAK,
; renames NAME.TYP to NAME.BAK (still open), closes it, and renames NAME.$$$
; to NAME.TYP. Each step's BDOS result is shown: "M.. W.. C.. D.. R.. R..".
BDOS    equ     0005h
FCB     equ     005Ch
CPMEOF  equ     1Ah

        org     0100h
        ld      sp, stack
        ; The three names: NAME.TYP (the FCB), NAME.$$$ and NAME.BAK.
        ld      hl, FCB
        ld      de, tmpfcb
        call    copyname
        ld      hl, dollars
        ld      de, tmpfcb + 9
        ld      bc, 3
        ldir
        ld      hl, FCB
        ld      de, bakfcb
        call    copyname
        ld      hl, bak
        ld      de, bakfcb + 9
        ld      bc, 3
        ldir

        ; Read the old text, record by record, to the first end-of-file mark.
        xor     a
        ld      (FCB + 12), a
        ld      (FCB + 32), a
        ld      hl, text
        ld      (tend), hl
        ld      de, FCB
        ld      c, 15
        call    BDOS
        ld      (opened), a
        inc     a
        jr      z, edit
load:   ld      de, (tend)
        ld      c, 26
        call    BDOS
        ld      de, FCB
        ld      c, 20
        call    BDOS
        or      a
        jr      nz, loaded
        ld      hl, (tend)
        ld      de, 128
        add     hl, de
        ld      (tend), hl
        jr      load
loaded: ld      hl, text
find:   ld      de, (tend)
        or      a
        sbc     hl, de
        add     hl, de
        jr      nc, found
        ld      a, (hl)
        cp      CPMEOF
        jr      z, found
        inc     hl
        jr      find
found:  ld      (tend), hl

        ; Append typed lines until an empty one.
edit:   ld      e, '*'
        ld      c, 2
        call    BDOS
        ld      a, 80
        ld      (line), a
        ld      de, line
        ld      c, 10
        call    BDOS
        call    crlf
        ld      a, (line + 1)
        or      a
        jr      z, save
        ld      c, a
        ld      b, 0
        ld      hl, line + 2
        ld      de, (tend)
        ldir
        ex      de, hl
        ld      (hl), 13
        inc     hl
        ld      (hl), 10
        inc     hl
        ld      (tend), hl
        jr      edit

        ; End the text with CP/M end-of-file marks to a whole record.
save:   ld      hl, (tend)
pad:    ld      (hl), CPMEOF
        inc     hl
        ld      a, l
        and     7Fh
        jr      nz, pad
        ld      (tend), hl

        ld      de, tmpfcb
        ld      c, 19
        call    BDOS
        ld      de, tmpfcb
        ld      c, 22
        call    BDOS
        ld      b, 'M'
        call    report
        ld      hl, text
wloop:  ld      de, (tend)
        or      a
        sbc     hl, de
        add     hl, de
        jr      nc, wdone
        push    hl
        ex      de, hl
        ld      c, 26
        call    BDOS
        ld      de, tmpfcb
        ld      c, 21
        call    BDOS
        pop     hl
        or      a
        jr      nz, wdone
        ld      de, 128
        add     hl, de
        jr      wloop
wdone:  ld      b, 'W'
        call    report
        ld      de, tmpfcb
        ld      c, 16
        call    BDOS
        ld      b, 'C'
        call    report

        ld      de, bakfcb
        ld      c, 19
        call    BDOS
        ld      b, 'D'
        call    report
        ; NAME.TYP to NAME.BAK, while it is still open for reading.
        ld      hl, FCB
        ld      de, bakfcb
        call    rename
        ld      b, 'R'
        call    report
        ld      a, (opened)
        inc     a
        jr      z, nosrc
        ld      de, FCB
        ld      c, 16
        call    BDOS
nosrc:  ld      hl, tmpfcb
        ld      de, FCB
        call    rename
        ld      b, 'R'
        call    report
        call    crlf
        jp      0               ; the program's own stack holds no return address

; Renames the file named by the FCB at HL to the name of the FCB at DE.
rename: push    de
        ld      de, renfcb
        call    copyname
        pop     hl
        ld      de, renfcb + 16
        call    copyname
        ld      de, renfcb
        ld      c, 23
        jp      BDOS

        include "copyname.inc"
        include "report.inc"
        include "hexout.inc"

dollars: db     '$$$'
bak:    db      'BAK'
opened: db      0
tend:   dw      0
tmpfcb: ds      36
bakfcb: ds      36
renfcb: ds      56
line:   ds      84
        ds      64
stack:
        org     (stack + 127) & 0FF80h
text:
