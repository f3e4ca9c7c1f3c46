; QBASIC.COM: the console and file habits of a CP/M BASIC. At "Ok" it reads a
; line with function 10. A line starting with a digit is a program line and
; is kept; the commands are:
;   LIST     the program, through function 2
;   RUN      prints "LINE 0001" to "LINE 0400" (hex) through function 2,
;            checking function 11 after each character: Ctrl-C read with
;            function 1 gives "Break", Ctrl-S waits for the next key
;            (LIST does not look at the keyboard, so that keys typed ahead
;            of a LIST stay for the next line input)
;   LPRINT t writes t and a line end to the printer (function 5)
;   SAVE     writes the program to PROG.BAS with random writes with zero
;            fill (40), last record first; shows "SAVED rr" (records, hex)
;   LOAD     reads PROG.BAS back: file size (35), then random reads (33);
;            shows "LOADED rr"
;   NEW      forgets the program
;   SYSTEM   ends with JP 0
BDOS    equ     0005h
CTRLC   equ     03h
CTRLS   equ     13h

        org     0100h
        ld      sp, stack
        ld      hl, prog
        ld      (pend), hl
prompt: call    basic_line
        jr      c, store
        ld      hl, cmds
find:   ld      a, (hl)
        or      a
        jr      z, syntax
        ld      de, line + 2
cmpw:   ld      a, (hl)
        or      a
        jr      z, wend
        ld      a, (de)
        cp      (hl)
        jr      nz, skip
        inc     hl
        inc     de
        jr      cmpw
wend:   ld      a, (de)
        or      a
        jr      z, match
        cp      ' '
        jr      z, match
        ; a longer word: try the next entry
skip:   ld      a, (hl)
        inc     hl
        or      a
        jr      nz, skip
        inc     hl
        inc     hl
        jr      find
match:  inc     hl
        ld      a, (hl)
        inc     hl
        ld      h, (hl)
        ld      l, a
        ld      (args), de
        ld      de, prompt
        push    de
        jp      (hl)
syntax: ld      de, msgsyn
        ld      c, 9
        call    BDOS
        jp      prompt

; A program line: its text and CR LF go to the end of the program.
store:  ld      a, (line + 1)
        ld      c, a
        ld      b, 0
        ld      hl, line + 2
        ld      de, (pend)
        ldir
        ex      de, hl
        ld      (hl), 13
        inc     hl
        ld      (hl), 10
        inc     hl
        ld      (pend), hl
        jp      prompt

cmds:   db      'LIST', 0
        dw      list
        db      'RUN', 0
        dw      run
        db      'LPRINT', 0
        dw      lprint
        db      'SAVE', 0
        dw      save
        db      'LOAD', 0
        dw      load
        db      'NEW', 0
        dw      new
        db      'SYSTEM', 0
        dw      0
        db      0

new:    ld      hl, prog
        ld      (pend), hl
        ret

list:   ld      hl, prog
ls:     ld      de, (pend)
        or      a
        sbc     hl, de
        add     hl, de
        ret     nc
        ld      a, (hl)
        call    outc
        inc     hl
        jr      ls

run:    ld      a, 1
        ld      (check), a
        ld      hl, 1
runl:     push    hl
        ld      de, msgline
        call    outs
        pop     hl
        push    hl
        ld      a, h
        call    hexo
        pop     hl
        push    hl
        ld      a, l
        call    hexo
        ld      a, 13
        call    outc
        ld      a, 10
        call    outc
        pop     hl
        inc     hl
        ld      a, h
        cp      04h
        jr      nz, runl
        ld      a, l
        or      a
        jr      z, runl
        xor     a
        ld      (check), a
        ld      de, msgend
        ld      c, 9
        jp      BDOS

; Writes A through function 2, then, while RUN runs, looks for a key: Ctrl-C
; breaks to the prompt, Ctrl-S waits for another key, others are dropped.
outc:   push    hl
        ld      e, a
        ld      c, 2
        call    BDOS
        ld      a, (check)
        or      a
        jr      z, outx
        ld      c, 11
        call    BDOS
        or      a
        jr      z, outx
        ld      c, 1
        call    BDOS
        cp      CTRLC
        jr      z, break
        cp      CTRLS
        jr      nz, outx
        ld      c, 1
        call    BDOS
        cp      CTRLC
        jr      z, break
outx:   pop     hl
        ret
break:  xor     a
        ld      (check), a
        ld      de, msgbrk
        ld      c, 9
        call    BDOS
        ld      sp, stack
        jp      prompt
; The '$'-ended string at DE through outc.
outs:   ld      a, (de)
        cp      '$'
        ret     z
        push    de
        call    outc
        pop     de
        inc     de
        jr      outs
hexo:   push    af
        rrca
        rrca
        rrca
        rrca
        call    hexd
        pop     af
hexd:   and     0Fh
        add     a, '0'
        cp      '9' + 1
        jr      c, outc
        add     a, 'A' - '9' - 1
        jr      outc

lprint: ld      hl, (args)
        ld      a, (hl)
        or      a
        jr      z, lpend
        inc     hl              ; the blank after the word
lpc:    ld      a, (hl)
        or      a
        jr      z, lpend
        push    hl
        ld      e, a
        ld      c, 5
        call    BDOS
        pop     hl
        inc     hl
        jr      lpc
lpend:  ld      e, 13
        ld      c, 5
        call    BDOS
        ld      e, 10
        ld      c, 5
        jp      BDOS

; The program padded with ^Z to whole records; B = the number of records.
records:
        ld      hl, (pend)
rpad:   ld      a, l
        and     7Fh
        jr      z, rcount
        ld      (hl), 1Ah
        inc     hl
        jr      rpad
rcount: ld      de, prog
        or      a
        sbc     hl, de
        add     hl, hl
        ld      b, h            ; bytes / 128
        ret

save:   call    records
        ld      a, b
        or      a
        ret     z
        push    bc
        call    fcbclr
        ld      de, fcb
        ld      c, 19
        call    BDOS
        ld      de, fcb
        ld      c, 22
        call    BDOS
        pop     bc
        inc     a
        jp      z, fail
        ld      a, b
        ld      (count), a
sw:     dec     b               ; the last record first
        push    bc
        ld      a, b
        call    setrec
        ld      de, fcb
        ld      c, 40
        call    BDOS
        pop     bc
        or      a
        jp      nz, fail
        ld      a, b
        or      a
        jr      nz, sw
        ld      de, fcb
        ld      c, 16
        call    BDOS
        inc     a
        jp      z, fail
        ld      de, msgsaved
        jr      report

load:   call    fcbclr
        ld      de, fcb
        ld      c, 15
        call    BDOS
        inc     a
        jp      z, fail
        ld      de, fcb
        ld      c, 35
        call    BDOS
        ld      a, (fcb + 34)
        or      a
        jp      nz, fail        ; more than 255 records
        ld      a, (fcb + 33)
        ld      (count), a
        ld      b, 0
lr:     ld      a, (count)
        cp      b
        jr      z, loaded
        push    bc
        ld      a, b
        call    setrec
        ld      de, fcb
        ld      c, 33
        call    BDOS
        pop     bc
        or      a
        jp      nz, fail
        inc     b
        jr      lr
loaded: ld      a, (count)
        ld      h, a
        ld      l, 0
        srl     h
        rr      l
        ld      de, prog
        add     hl, de          ; the end of the records
        ld      de, prog
lf:     or      a
        sbc     hl, de
        add     hl, de
        jr      z, lfx
        ld      a, (de)
        cp      1Ah
        jr      z, lfx
        inc     de
        jr      lf
lfx:    ld      (pend), de
        ld      de, msgloaded
report: push    de
        ld      c, 9
        call    BDOS
        pop     de
        ld      a, (count)
        call    hexo
        ld      de, crlf
        ld      c, 9
        jp      BDOS
fail:   push    af
        ld      de, msgfail
        ld      c, 9
        call    BDOS
        pop     af
        dec     a
        call    hexo
        ld      de, crlf
        ld      c, 9
        jp      BDOS

; Random record A of the file; the DMA at its place in the program.
setrec: ld      (fcb + 33), a
        ld      h, a
        ld      l, 0
        srl     h
        rr      l
        xor     a
        ld      (fcb + 34), a
        ld      (fcb + 35), a
        ld      de, prog
        add     hl, de
        ex      de, hl
        ld      c, 26
        jp      BDOS

fcbclr: ld      hl, fcb + 12
        ld      b, 24
fc:     ld      (hl), 0
        inc     hl
        djnz    fc
        ret

        include "basicline.inc"

msgok:  db      'Ok', 13, 10, '$'
crlf:   db      13, 10, '$'
msgsyn: db      '?Syntax error', 13, 10, '$'
msgbrk: db      13, 10, 'Break', 13, 10, '$'
msgline: db     'LINE $'
msgend: db      'END', 13, 10, '$'
msgsaved: db    'SAVED $'
msgloaded: db   'LOADED $'
msgfail: db     'FAILED $'
fcb:    db      0, 'PROG    BAS'
        ds      24
pend:   dw      0
args:   dw      0
count:  db      0
check:  db      0
line:   ds      104
        ds      128
stack:
        org     ($ + 127) / 128 * 128
prog:
