; QCOPY.COM: copies files the way a CP/M copier does. The first FCB names the
; files (wildcards allowed, drive byte too); every match is copied under the
; same name to the drive of the second FCB ("QCOPY *.TXT C:"; B: when none). It first collects all names with search first and
; next (17/18), then for each: delete and make on B:, sequential read and
; write record by record, close, file size (35) of both, and the copy is set
; read-only with function 30 (t1 bit 7). One line per file:
;   NAME.TYP ssssss dddddd A.. OK   (or SIZE when the sizes differ)
; sizes r2 r1 r0 in hex, A the result of function 30.
BDOS    equ     0005h
FCB     equ     005Ch
DMA     equ     0080h

        org     0100h
        ld      sp, stack
        ld      a, (FCB + 16)
        or      a
        jr      nz, dstset
        ld      a, 2
dstset: ld      (dstdrv), a
        call    collect_names
        ld      hl, names
next:   ld      de, (nend)
        or      a
        sbc     hl, de
        add     hl, de
        jr      nc, done
        push    hl
        call    copy
        pop     hl
        ld      de, 11
        add     hl, de
        jr      next
done:   ld      de, msgdone
        ld      c, 9
        call    BDOS
        jp      0

; Copies the file whose 11-byte name is at HL.
copy:   push    hl
        ld      de, src
        call    setfcb
        ld      a, (FCB)         ; the source drive as given
        ld      (src), a
        pop     hl
        ld      de, dst
        call    setfcb
        ld      a, (dstdrv)
        ld      (dst), a
        ; show the name
        ld      hl, src + 1
        ld      b, 8
pn:     ld      a, (hl)
        call    pchar
        inc     hl
        djnz    pn
        ld      a, '.'
        call    pchar
        ld      b, 3
pt:     ld      a, (hl)
        call    pchar
        inc     hl
        djnz    pt
        ld      a, ' '
        call    pchar

        ld      de, dst
        ld      c, 19
        call    BDOS
        ld      de, dst
        ld      c, 22
        call    BDOS
        inc     a
        jp      z, fail
        ld      de, src
        ld      c, 15
        call    BDOS
        inc     a
        jp      z, fail
        ld      de, buffer
        ld      c, 26
        call    BDOS
cloop:  ld      de, src
        ld      c, 20
        call    BDOS
        or      a
        jr      nz, cdone
        ld      de, dst
        ld      c, 21
        call    BDOS
        or      a
        jr      nz, fail
        jr      cloop
cdone:  ld      de, dst
        ld      c, 16
        call    BDOS
        inc     a
        jr      z, fail
        ld      de, src
        ld      c, 16
        call    BDOS
        ld      de, DMA
        ld      c, 26
        call    BDOS
        ; sizes
        ld      de, src
        ld      c, 35
        call    BDOS
        ld      hl, src + 33
        call    psize
        ld      de, dst
        ld      c, 35
        call    BDOS
        ld      hl, dst + 33
        call    psize
        ; read-only copy
        ld      a, (dst + 9)
        or      80h
        ld      (dst + 9), a
        ld      de, dst
        ld      c, 30
        call    BDOS
        ld      b, a
        ld      a, 'A'
        call    pchar
        ld      a, b
        call    phex
        ld      hl, src + 33
        ld      de, dst + 33
        ld      b, 3
cmp:    ld      a, (de)
        cp      (hl)
        jr      nz, differ
        inc     hl
        inc     de
        djnz    cmp
        ld      de, msgok
        ld      c, 9
        jp      BDOS
differ: ld      de, msgsize
        ld      c, 9
        jp      BDOS
fail:   ld      de, msgfail
        ld      c, 9
        jp      BDOS

; Writes the three random record bytes at HL as r2 r1 r0 and a blank.
psize:  inc     hl
        inc     hl
        ld      a, (hl)
        call    phexd
        dec     hl
        ld      a, (hl)
        call    phexd
        dec     hl
        ld      a, (hl)
        jp      phex

; A fresh FCB at DE (36 bytes) with the 11-byte name at HL.
setfcb: push    de
        push    hl
        ld      h, d
        ld      l, e
        ld      b, 36
clr:    ld      (hl), 0
        inc     hl
        djnz    clr
        pop     hl
        pop     de
        inc     de
        ld      bc, 11
        ldir
        ret

msgok:  db      'OK', 13, 10, '$'
msgsize: db     'SIZE', 13, 10, '$'
msgfail: db     'FAIL', 13, 10, '$'
msgdone: db     'DONE', 13, 10, '$'

include hexout.inc
include names.inc

nend:   dw      0
dstdrv: db      0
src:    ds      36
dst:    ds      36
buffer: ds      128
        ds      64
stack:
names:
