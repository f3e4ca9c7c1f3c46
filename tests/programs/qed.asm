; QED.COM: a small full-screen editor that works like the CP/M editors of its
; day, installed for a Kaypro (ADM-3A cursor address ESC = row+32 col+32, ^Z
; clear, ^X erase to the end of the line, ^W to the end of the screen).
; It insists on the command tail's leading blank, loads the file named in
; the first FCB (leaving it open), and talks to the terminal through the
; BIOS only: CONOUT for the screen, CONST while redrawing (a pending key
; stops the redraw, to be finished after the key), CONIN for every key.
; Row 0 is a status line "QED NAME.TYP L=ll C=cc", the text starts at row 2.
; Keys: printable ones insert, CR splits the line, BS and DEL delete left,
; ^E ^X ^S ^D up down left right, ^Y deletes the line, ^R top, ^C bottom,
; ^Q S / ^Q D line start / end, ^Q R / ^Q C top / bottom,
; ^K S save, ^K D save and exit, ^K Q quit.
; A save writes NAME.$$$, deletes NAME.BAK, renames NAME.TYP to NAME.BAK and
; NAME.$$$ to NAME.TYP; on exit it clears the screen, shows the results of
; make, the last write, close, delete and both renames ("M.. W.. C.. D.. R..
; R.."), and ends with JP 0.
BDOS    equ     0005h
FCB     equ     005Ch
MAXL    equ     20              ; lines
WIDTH   equ     80              ; bytes per line slot
MAXC    equ     78              ; characters per line
LENS    equ     0F00h           ; line lengths (page aligned)
LINES   equ     1000h           ; the line slots
OUTB    equ     2000h           ; file image for load and save
ESC     equ     1Bh

        org     0100h
        ld      sp, stack
        ld      a, (0080h)
        or      a
        jr      z, noname
        ld      a, (0081h)
        cp      ' '
        jr      nz, noname
        ld      a, (FCB + 1)
        cp      ' '
        jr      nz, named
noname: ld      de, msgname
        ld      c, 9
        call    BDOS
        jp      0

named:  ld      hl, FCB
        ld      de, tmpfcb
        ld      bc, 9
        ldir
        ld      hl, dollars
        ld      bc, 3
        ldir
        ld      hl, FCB
        ld      de, bakfcb
        ld      bc, 9
        ldir
        ld      hl, bak
        ld      bc, 3
        ldir
        ld      hl, LENS
        ld      b, MAXL
clrl:   ld      (hl), 0
        inc     hl
        djnz    clrl
        ld      a, 1
        ld      (nlines), a

        ; Load the old text, when there is one; the file stays open.
        xor     a
        ld      (FCB + 12), a
        ld      (FCB + 32), a
        ld      de, FCB
        ld      c, 15
        call    BDOS
        inc     a
        jr      z, edit
        ld      hl, OUTB
rd:     push    hl
        ex      de, hl
        ld      c, 26
        call    BDOS
        ld      de, FCB
        ld      c, 20
        call    BDOS
        pop     hl
        or      a
        jr      nz, rdone
        ld      de, 128
        add     hl, de
        ld      a, h
        cp      (OUTB + 1800h) / 256
        jr      c, rd
rdone:  ld      (hl), 1Ah
        ld      hl, OUTB
        ld      c, 0
        ld      b, 0
        call    laddr
parse:  ld      a, (hl)
        inc     hl
        cp      1Ah
        jr      z, pend
        cp      10
        jr      z, parse
        cp      13
        jr      z, pnl
        push    af
        ld      a, b
        cp      MAXC
        jr      nc, pskip
        pop     af
        ld      (de), a
        inc     de
        inc     b
        jr      parse
pskip:  pop     af
        jr      parse
pnl:    call    setlen
        inc     c
        ld      a, c
        cp      MAXL
        jr      z, pfull
        ld      b, 0
        call    laddr
        jr      parse
pend:   call    setlen
        ld      a, b
        or      a
        jr      nz, pone
        ld      a, c
        or      a
        jr      z, pone
        ld      (nlines), a     ; a final line end ends the last line
        jr      edit
pone:   inc     c
        ld      a, c
        ld      (nlines), a
        jr      edit
pfull:  ld      a, MAXL
        ld      (nlines), a

edit:   ld      a, 1Ah
        call    conout
redraw: call    draw
        call    conin
        call    dokey
        jr      redraw

; Redraws status line and text; returns early when a key is waiting.
draw:   ld      bc, 0
        call    gotoxy
        ld      hl, msgqed
        call    pstr
        ld      hl, FCB + 1
        ld      b, 8
dn:     ld      a, (hl)
        call    conout
        inc     hl
        djnz    dn
        ld      a, '.'
        call    conout
        ld      b, 3
dt:     ld      a, (hl)
        call    conout
        inc     hl
        djnz    dt
        ld      hl, msgl
        call    pstr
        ld      a, (cy)
        inc     a
        call    phx
        ld      hl, msgc
        call    pstr
        ld      a, (cx)
        inc     a
        call    phx
        ld      a, 18h
        call    conout
        ld      c, 0            ; line index
dline:  ld      a, (nlines)
        cp      c
        jr      z, dend
        call    const
        or      a
        ret     nz
        ld      a, c
        add     a, 2
        ld      b, a
        push    bc
        ld      c, 0
        call    gotoxy
        pop     bc
        call    laddr           ; DE = the line
        ld      h, LENS / 256
        ld      l, c
        ld      b, (hl)
        ld      a, b
        or      a
        jr      z, dclr
dch:    ld      a, (de)
        call    conout
        inc     de
        djnz    dch
dclr:   ld      a, 18h
        call    conout
        inc     c
        jr      dline
dend:   add     a, 2
        ld      b, a
        ld      c, 0
        call    gotoxy
        ld      a, 17h
        call    conout
        ld      a, (cy)
        add     a, 2
        ld      b, a
        ld      a, (cx)
        ld      c, a
        jp      gotoxy

; One key in A.
dokey:  cp      7Fh
        jp      z, bksp
        cp      20h
        jp      nc, insert
        cp      0Dh
        jp      z, split
        cp      08h
        jp      z, bksp
        cp      05h
        jp      z, up
        cp      18h
        jp      z, down
        cp      13h
        jp      z, left
        cp      04h
        jp      z, right
        cp      19h
        jp      z, delline
        cp      12h
        jp      z, top
        cp      03h
        jp      z, bottom
        cp      11h
        jr      z, qcmd
        cp      0Bh
        jr      z, kcmd
        ret
qcmd:   call    conin
        and     1Fh
        cp      13h
        jp      z, home
        cp      04h
        jp      z, lend
        cp      12h
        jp      z, top
        cp      03h
        jp      z, bottom
        ret
kcmd:   call    conin
        and     1Fh
        cp      04h
        jp      z, saveexit
        cp      13h
        jp      z, save
        cp      11h
        jp      z, quit
        ret

; Inserts the character in A at the cursor.
insert: ld      (char), a
        call    curline
        cp      MAXC
        ret     nc
        ld      b, a
        ld      a, (cx)
        ld      c, a
        ld      a, b
        sub     c
        jr      z, ins0
        push    bc
        ld      e, b
        ld      d, 0
        add     hl, de
        ld      d, h
        ld      e, l
        dec     hl
        ld      c, a
        ld      b, 0
        lddr
        pop     bc
        call    curline
ins0:   ld      a, (cx)
        ld      e, a
        ld      d, 0
        add     hl, de
        ld      a, (char)
        ld      (hl), a
        call    lenptr
        inc     (hl)
        ld      hl, cx
        inc     (hl)
        ret

; Deletes the character left of the cursor (nothing at column 0).
bksp:   ld      a, (cx)
        or      a
        ret     z
        call    curline
        ld      b, a
        ld      a, (cx)
        ld      c, a
        ld      a, b
        sub     c
        ld      e, c
        ld      d, 0
        add     hl, de
        ld      d, h
        ld      e, l
        dec     de
        or      a
        jr      z, bk0
        ld      c, a
        ld      b, 0
        ldir
bk0:    call    lenptr
        dec     (hl)
        ld      hl, cx
        dec     (hl)
        ret

; Splits the line at the cursor: the rest becomes a new line below.
split:  ld      a, (nlines)
        cp      MAXL
        ret     z
        ; move lines cy+1 .. nlines-1 down by one slot
        ld      b, a
        ld      a, (cy)
        ld      c, a
        ld      a, b
        sub     c
        dec     a               ; lines below the cursor's
        jr      z, sp0
        ld      (kcount), a
        call    mul80
        ld      b, h
        ld      c, l            ; BC = their bytes
        push    bc
        ld      a, (nlines)
        call    mul80
        ld      de, LINES - 1
        add     hl, de          ; HL = their last byte
        ld      d, h
        ld      e, l
        push    hl
        ld      hl, WIDTH
        add     hl, de
        ex      de, hl          ; DE = HL + 80
        pop     hl
        pop     bc
        lddr
        ld      a, (kcount)
        ld      c, a
        ld      b, 0
        ld      a, (nlines)
        ld      e, a
        ld      d, LENS / 256
        ld      h, d
        ld      l, e
        dec     hl
        lddr
sp0:    ; the new line cy+1 gets cx .. len of line cy
        call    curline
        ld      b, a            ; len
        ld      a, (cx)
        ld      c, a
        ld      e, a
        ld      d, 0
        add     hl, de          ; HL = the rest's start
        ld      a, b
        sub     c               ; its length
        push    af
        ld      a, (cy)
        inc     a
        ld      c, a
        call    laddr           ; DE = new line
        pop     af
        push    af
        or      a
        jr      z, sp1
        ld      c, a
        ld      b, 0
        ldir
sp1:    ld      a, (cy)
        inc     a
        ld      l, a
        ld      h, LENS / 256
        pop     af
        ld      (hl), a
        call    lenptr
        ld      a, (cx)
        ld      (hl), a
        ld      hl, cy
        inc     (hl)
        xor     a
        ld      (cx), a
        ld      hl, nlines
        inc     (hl)
        ret

; Deletes the cursor's line.
delline:
        ld      a, (cy)
        ld      c, a
        ld      a, (nlines)
        sub     c
        dec     a               ; lines below
        jr      z, dl0
        push    af
        call    mul80
        ld      b, h
        ld      c, l
        ld      a, (cy)
        push    bc
        ld      c, a
        call    laddr
        pop     bc
        ld      hl, WIDTH
        add     hl, de
        ldir
        pop     af
        ld      c, a
        ld      b, 0
        ld      a, (cy)
        ld      e, a
        ld      d, LENS / 256
        ld      h, d
        ld      l, e
        inc     hl
        ldir
dl0:    ld      hl, nlines
        dec     (hl)
        jr      nz, dl1
        inc     (hl)
        xor     a
        ld      (LENS), a
dl1:    ld      a, (nlines)
        ld      b, a
        ld      a, (cy)
        cp      b
        jr      c, dl2
        ld      a, b
        dec     a
        ld      (cy), a
dl2:    xor     a
        ld      (cx), a
        ret

up:     ld      a, (cy)
        or      a
        ret     z
        dec     a
        ld      (cy), a
        jr      clampx
down:   ld      a, (nlines)
        dec     a
        ld      b, a
        ld      a, (cy)
        cp      b
        ret     nc
        inc     a
        ld      (cy), a
clampx: call    curline
        ld      b, a
        ld      a, (cx)
        cp      b
        ret     c
        ld      a, b
        ld      (cx), a
        ret
left:   ld      a, (cx)
        or      a
        ret     z
        dec     a
        ld      (cx), a
        ret
right:  call    curline
        ld      b, a
        ld      a, (cx)
        cp      b
        ret     nc
        inc     a
        ld      (cx), a
        ret
home:   xor     a
        ld      (cx), a
        ret
lend:   call    curline
        ld      (cx), a
        ret
top:    xor     a
        ld      (cy), a
        ld      (cx), a
        ret
bottom: ld      a, (nlines)
        dec     a
        ld      (cy), a
        jr      lend

; Saves the text the way CP/M editors do (see the top).
save:   ld      de, OUTB
        ld      c, 0
sv:     ld      a, (nlines)
        cp      c
        jr      z, svpad
        push    de
        call    laddr
        ex      de, hl          ; HL = the line
        pop     de
        push    hl
        ld      h, LENS / 256
        ld      l, c
        ld      a, (hl)
        pop     hl
        or      a
        jr      z, sveol
        push    bc
        ld      c, a
        ld      b, 0
        ldir
        pop     bc
sveol:  ex      de, hl
        ld      (hl), 13
        inc     hl
        ld      (hl), 10
        inc     hl
        ex      de, hl
        inc     c
        jr      sv
svpad:  ld      a, e
        and     7Fh
        jr      z, svpadded
        ld      a, 1Ah
        ld      (de), a
        inc     de
        jr      svpad
svpadded:
        ld      (outend), de
        ld      de, tmpfcb
        call    fresh
        ld      de, tmpfcb
        ld      c, 19
        call    BDOS
        ld      de, tmpfcb
        ld      c, 22
        call    BDOS
        ld      (rmake), a
        inc     a
        ret     z
        xor     a
        ld      (rwrite), a
        ld      hl, OUTB
svw:    ld      de, (outend)
        or      a
        sbc     hl, de
        add     hl, de
        jr      nc, svc
        push    hl
        ex      de, hl
        ld      c, 26
        call    BDOS
        ld      de, tmpfcb
        ld      c, 21
        call    BDOS
        ld      (rwrite), a
        pop     hl
        or      a
        ret     nz
        ld      de, 128
        add     hl, de
        jr      svw
svc:    ld      de, tmpfcb
        ld      c, 16
        call    BDOS
        ld      (rclose), a
        ld      de, bakfcb
        call    fresh
        ld      de, bakfcb
        ld      c, 19
        call    BDOS
        ld      (rdel), a
        ld      hl, FCB
        ld      de, bakfcb
        call    rename
        ld      (rren1), a
        ld      hl, tmpfcb
        ld      de, FCB
        call    rename
        ld      (rren2), a
        ret

; Renames the file of the FCB at HL to the name of the FCB at DE.
rename: push    de
        ld      de, renfcb
        ld      bc, 12
        ldir
        pop     hl
        ld      de, renfcb + 16
        ld      bc, 12
        ldir
        ld      de, renfcb
        ld      c, 23
        jp      BDOS

; Clears the extent and record bytes of the FCB at DE.
fresh:  ld      hl, 12
        add     hl, de
        ld      b, 24
fr:     ld      (hl), 0
        inc     hl
        djnz    fr
        ret

saveexit:
        call    save
quit:   ld      a, 1Ah
        call    conout
        ld      hl, rmake
        ld      de, msgres
        ld      b, 6
qr:     ld      a, (de)
        call    conout
        inc     de
        ld      a, (hl)
        call    phx
        ld      a, ' '
        call    conout
        inc     hl
        djnz    qr
        ld      a, 13
        call    conout
        ld      a, 10
        call    conout
        jp      0

; HL = the cursor's line, A = its length.
curline:
        ld      a, (cy)
        ld      c, a
        call    laddr
        ex      de, hl
        push    hl
        ld      h, LENS / 256
        ld      a, (cy)
        ld      l, a
        ld      a, (hl)
        pop     hl
        ret
; HL = the cursor line's length byte.
lenptr: ld      a, (cy)
        ld      l, a
        ld      h, LENS / 256
        ret
; lens[C] = B; keeps HL, DE, BC.
setlen: push    hl
        ld      h, LENS / 256
        ld      l, c
        ld      (hl), b
        pop     hl
        ret
; DE = the slot of line C; keeps HL, BC.
laddr:  push    hl
        ld      a, c
        call    mul80
        ld      de, LINES
        add     hl, de
        ex      de, hl
        pop     hl
        ret
; HL = A * 80; keeps BC, DE.
mul80:  push    de
        ld      l, a
        ld      h, 0
        add     hl, hl
        add     hl, hl
        add     hl, hl
        add     hl, hl
        ld      d, h
        ld      e, l
        add     hl, hl
        add     hl, hl
        add     hl, de
        pop     de
        ret

; Cursor to row B, column C.
gotoxy: ld      a, ESC
        call    conout
        ld      a, '='
        call    conout
        ld      a, b
        add     a, 32
        call    conout
        ld      a, c
        add     a, 32
        jp      conout

pstr:   ld      a, (hl)
        or      a
        ret     z
        call    conout
        inc     hl
        jr      pstr

phx:    push    af
        rrca
        rrca
        rrca
        rrca
        call    phd
        pop     af
phd:    and     0Fh
        add     a, '0'
        cp      '9' + 1
        jr      c, conout
        add     a, 'A' - '9' - 1
        jr      conout

; The BIOS entries, found through the warm-boot jump at 0x0000.
const:  push    de
        ld      de, 3
        jr      bios
conin:  push    de
        ld      de, 6
        jr      bios
conout: push    de
        ld      de, 9
bios:   push    bc
        push    hl
        ld      c, a
        ld      hl, (0001h)
        add     hl, de
        call    jphl
        pop     hl
        pop     bc
        pop     de
        ret
jphl:   jp      (hl)

msgname: db     'QED needs a file name', 13, 10, '$'
msgqed: db      'QED ', 0
msgl:   db      ' L=', 0
msgc:   db      ' C=', 0
msgres: db      'MWCDRR'
dollars: db     '$$$'
bak:    db      'BAK'

nlines: db      0
cx:     db      0
cy:     db      0
char:   db      0
kcount: db      0
outend: dw      0
rmake:  db      0FFh
rwrite: db      0FFh
rclose: db      0FFh
rdel:   db      0FFh
rren1:  db      0FFh
rren2:  db      0FFh
tmpfcb: ds      36
bakfcb: ds      36
renfcb: ds      36
        ds      128
stack:
