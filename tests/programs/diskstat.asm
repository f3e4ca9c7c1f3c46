; DISKSTAT.COM: what a CP/M 2.2 status tool does to show a drive. For the
; drive and pattern of the default FCB (every file when no name is given):
; reads the disk parameter block, searches every directory entry ('?' in the
; extent byte too), sums each file's records from the entries' extent and
; record count bytes (records of an entry: (ex AND EXM) * 128 + rc) and its
; blocks from their allocation bytes, then walks the allocation vector for the
; free blocks. Prints
;   d: R/W, Space: nk                      (or R/O, from the read-only vector)
;   records Nk extents R/W d:NAME.TYP      one line per file, in search order
;   Bytes Remaining On d: nk
;   n: Kilobyte Drive Capacity
;   n: 32 Byte Directory Entries
BDOS    equ     0005h
FCB     equ     005Ch
DMA     equ     0080h
TABLE   equ     1000h           ; 32 bytes a file: name, flags, records, blocks, extents
SLOT    equ     32
S_FLAGS equ     11              ; bit 0: read-only
S_RECS  equ     12
S_BLKS  equ     14
S_EXTS  equ     16

        org     0100h
        ld      sp, stack
        ld      a, (FCB)        ; a drive in the command: select it
        or      a
        jr      z, current
        dec     a
        ld      e, a
        ld      c, 14
        call    BDOS
        xor     a
        ld      (FCB), a
current:
        ld      c, 25
        call    BDOS
        ld      (drive), a
        ld      a, (FCB+1)      ; no name: every file
        cp      ' '
        jr      nz, named
        ld      hl, FCB+1
        ld      b, 11
fillq:  ld      (hl), '?'
        inc     hl
        djnz    fillq
named:  ld      a, '?'          ; every extent of every file
        ld      (FCB+12), a
        xor     a
        ld      (FCB+13), a
        ld      (FCB+14), a

        ld      c, 31           ; the disk parameter block
        call    BDOS
        inc     hl
        inc     hl
        ld      a, (hl)
        ld      (bsh), a
        inc     hl
        inc     hl
        ld      a, (hl)
        ld      (exm), a
        inc     hl
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        ld      (dsm), de
        inc     hl
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        ld      (drm), de

        ld      de, DMA
        ld      c, 26
        call    BDOS
        ld      de, FCB
        ld      c, 17
        call    BDOS
scan:   cp      0FFh
        jr      z, scanned
        ld      l, a            ; the entry: DMA + 32 * code
        ld      h, 0
        add     hl, hl
        add     hl, hl
        add     hl, hl
        add     hl, hl
        add     hl, hl
        ld      de, DMA
        add     hl, de
        push    hl
        pop     ix
        ld      a, (ix+0)
        cp      0E5h            ; an erased entry
        call    nz, tally
        ld      de, FCB
        ld      c, 18
        call    BDOS
        jr      scan

scanned:
        call    drvline
        ld      hl, TABLE
        ld      bc, (nfiles)
list:   ld      a, b
        or      c
        jr      z, listed
        push    bc
        push    hl
        pop     iy
        call    fileline
        push    iy
        pop     hl
        ld      de, SLOT
        add     hl, de
        pop     bc
        dec     bc
        jr      list
listed: ld      de, remain
        call    pstr
        call    pdrive
        ld      a, ' '
        call    pchar
        ld      hl, (free)
        call    kilo
        call    pdec
        ld      de, kend
        call    pstr
        ld      hl, (dsm)       ; capacity: DSM + 1 blocks
        inc     hl
        call    kilo
        call    pdec
        ld      de, capmsg
        call    pstr
        ld      hl, (drm)
        inc     hl
        call    pdec
        ld      de, dirmsg
        call    pstr
        jp      0

; One entry at IX into the table: find or add its file at IY, then add one
; extent, the entry's records and the blocks it names.
tally:  call    findslot
        ld      l, (iy+S_EXTS)
        ld      h, (iy+S_EXTS+1)
        inc     hl
        ld      (iy+S_EXTS), l
        ld      (iy+S_EXTS+1), h
        ld      a, (exm)
        and     (ix+12)
        ld      h, a            ; (ex AND EXM) * 128
        ld      l, 0
        srl     h
        rr      l
        ld      e, (ix+15)
        ld      d, 0
        add     hl, de
        ld      e, (iy+S_RECS)
        ld      d, (iy+S_RECS+1)
        add     hl, de
        ld      (iy+S_RECS), l
        ld      (iy+S_RECS+1), h
        call    countblocks
        ld      l, (iy+S_BLKS)
        ld      h, (iy+S_BLKS+1)
        add     hl, de
        ld      (iy+S_BLKS), l
        ld      (iy+S_BLKS+1), h
        ret

; IY: the table slot of the file named by the entry at IX (a new one when
; the name is not there yet). A file's entries mostly come one after another,
; so the slot of the last entry is tried first.
findslot:
        ld      hl, (nfiles)
        ld      a, h
        or      l
        jr      z, fs_all
        ld      hl, (last)
        call    samename
        jr      nz, fs_all
        ld      iy, (last)
        ret
fs_all: ld      hl, TABLE
        ld      bc, (nfiles)
fs_next:
        ld      a, b
        or      c
        jr      z, fs_new
        push    hl
        call    samename
        pop     hl
        jr      z, fs_found
        ld      de, SLOT
        add     hl, de
        dec     bc
        jr      fs_next
fs_found:
        ld      (last), hl
        push    hl
        pop     iy
        ret
fs_new: ld      (last), hl
        push    hl
        pop     iy
        push    ix
        pop     de
        inc     de
        ld      b, 11
fs_copy:
        ld      a, (de)
        and     7Fh             ; bit 7 is an attribute, not part of the name
        ld      (hl), a
        inc     hl
        inc     de
        djnz    fs_copy
        ld      a, (ix+9)
        rlca
        and     1
        ld      (hl), a         ; flags: t1's bit 7, read-only
        inc     hl
        xor     a
        ld      b, SLOT-12
fs_zero:
        ld      (hl), a
        inc     hl
        djnz    fs_zero
        ld      hl, (nfiles)
        inc     hl
        ld      (nfiles), hl
        ret

; Z when the 11 name bytes of the entry at IX, without bit 7, equal those at HL.
samename:
        push    ix
        pop     de
        inc     de
        push    bc
        ld      b, 11
sn_byte:
        ld      a, (de)
        and     7Fh
        cp      (hl)
        jr      nz, sn_done
        inc     hl
        inc     de
        djnz    sn_byte
sn_done:
        pop     bc
        ret

; DE: the blocks the entry at IX names: 16-bit numbers on a disk of more than
; 256 blocks, else bytes; 0 is no block.
countblocks:
        push    ix
        pop     hl
        ld      de, 16
        add     hl, de
        ld      de, 0
        ld      a, (dsm+1)
        or      a
        jr      z, cb_bytes
        ld      b, 8
cb_word:
        ld      a, (hl)
        inc     hl
        or      (hl)
        inc     hl
        jr      z, cb_wnext
        inc     de
cb_wnext:
        djnz    cb_word
        ret
cb_bytes:
        ld      b, 16
cb_byte:
        ld      a, (hl)
        inc     hl
        or      a
        jr      z, cb_bnext
        inc     de
cb_bnext:
        djnz    cb_byte
        ret

; The drive line, after counting the free blocks of the allocation vector:
; a clear bit among the first DSM + 1 is a free block.
drvline:
        ld      c, 27
        call    BDOS
        ld      de, (dsm)
        inc     de
        ld      bc, 0
fr_byte:
        ld      a, (hl)
        inc     hl
        push    hl
        ld      l, 8
fr_bit: rla
        jr      c, fr_used
        inc     bc
fr_used:
        dec     de
        ld      h, a
        ld      a, d
        or      e
        ld      a, h
        jr      z, fr_done
        dec     l
        jr      nz, fr_bit
        pop     hl
        jr      fr_byte
fr_done:
        pop     hl
        ld      (free), bc
        call    pdrive
        ld      c, 29           ; the read-only vector, shifted to this drive's bit
        call    BDOS
        ld      a, (drive)
        or      a
        jr      z, ro_bit
        ld      b, a
ro_shift:
        srl     h
        rr      l
        djnz    ro_shift
ro_bit: ld      de, rw
        bit     0, l
        jr      z, ro_show
        ld      de, ro
ro_show:
        call    pstr
        ld      hl, (free)
        call    kilo
        call    pdec
        ld      de, kend
        jp      pstr

; One file line for the slot at IY.
fileline:
        ld      l, (iy+S_RECS)
        ld      h, (iy+S_RECS+1)
        call    pdec
        ld      a, ' '
        call    pchar
        ld      l, (iy+S_BLKS)
        ld      h, (iy+S_BLKS+1)
        call    kilo
        call    pdec
        ld      a, 'k'
        call    pchar
        ld      a, ' '
        call    pchar
        ld      l, (iy+S_EXTS)
        ld      h, (iy+S_EXTS+1)
        call    pdec
        ld      de, rwsp
        bit     0, (iy+S_FLAGS)
        jr      z, fl_acc
        ld      de, rosp
fl_acc: call    pstr
        call    pdrive
        push    iy
        pop     hl
        ld      b, 8
fl_name:
        ld      a, (hl)
        inc     hl
        cp      ' '
        call    nz, pchar
        djnz    fl_name
        ld      a, (hl)
        cp      ' '
        jr      z, fl_end
        ld      a, '.'
        call    pchar
        ld      b, 3
fl_type:
        ld      a, (hl)
        inc     hl
        cp      ' '
        call    nz, pchar
        djnz    fl_type
fl_end: ld      de, crlf
        jp      pstr

; Writes "d:" for the drive shown.
pdrive: ld      a, (drive)
        add     a, 'A'
        call    pchar
        ld      a, ':'
        jp      pchar

; HL blocks into kilobytes: shifted left by BSH - 3.
kilo:   ld      a, (bsh)
        sub     3
        ret     z
        ld      b, a
ki_shift:
        add     hl, hl
        djnz    ki_shift
        ret

; Writes HL in decimal, without leading zeros.
pdec:   xor     a
        ld      (started), a
        ld      de, 10000
        call    pdigit10
        ld      de, 1000
        call    pdigit10
        ld      de, 100
        call    pdigit10
        ld      de, 10
        call    pdigit10
        ld      a, l
        add     a, '0'
        jp      pchar
pdigit10:
        ld      a, '0'-1
pd_count:
        inc     a
        or      a
        sbc     hl, de
        jr      nc, pd_count
        add     hl, de
        ld      c, a
        ld      a, (started)
        or      a
        jr      nz, pd_show
        ld      a, c
        cp      '0'
        ret     z
pd_show:
        ld      a, 1
        ld      (started), a
        ld      a, c
        jp      pchar

; Writes the '$'-terminated text at DE; keeps IX and IY.
pstr:   ld      c, 9
        jp      BDOS

include "hexout.inc"

rw:     db      ' R/W, Space: $'
ro:     db      ' R/O, Space: $'
rwsp:   db      ' R/W $'
rosp:   db      ' R/O $'
kend:   db      'k', 13, 10, '$'
remain: db      'Bytes Remaining On $'
capmsg: db      ': Kilobyte Drive Capacity', 13, 10, '$'
dirmsg: db      ': 32 Byte Directory Entries', 13, 10, '$'
crlf:   db      13, 10, '$'

drive:  db      0
bsh:    db      0
exm:    db      0
dsm:    dw      0
drm:    dw      0
free:   dw      0
nfiles: dw      0
last:   dw      TABLE           ; the slot of the last entry
started:
        db      0
        ds      64
stack:
