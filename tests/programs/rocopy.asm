; ROCOPY.COM SRC DST: copies a file the way a CP/M copier does: the copy goes
; to DST.$$$ first; then the destination is opened, and when open shows it
; read-only (bit 7 of t1) the copier asks "DESTINATION IS R/O, DELETE (Y/N)?"
; and, on Y, makes it writable (function 30); then deletes the old
; destination and renames DST.$$$ to DST. Ends with "COPIED", or
; "NOT DELETED" when the answer is not Y (DST.$$$ removed).
BDOS    equ     0005h

        org     0100h
        ld      hl, 006Ch       ; the destination's name from the second FCB
        ld      de, dst
        ld      bc, 12
        ldir
        ld      hl, dst
        ld      de, tmp
        ld      bc, 12
        ldir
        ld      hl, dollars
        ld      de, tmp + 9
        ld      bc, 3
        ldir
        ld      hl, tmp         ; the rename FCB: DST.$$$ to DST
        ld      de, ren
        ld      bc, 12
        ldir
        ld      hl, dst
        ld      de, ren + 16
        ld      bc, 12
        ldir
        xor     a
        ld      (005Ch + 32), a
        ld      de, 005Ch
        ld      c, 15
        call    BDOS
        inc     a
        ld      de, nosrc
        jp      z, message
        ld      de, tmp
        ld      c, 19
        call    BDOS
        ld      de, tmp
        ld      c, 22
        call    BDOS
copy:   ld      de, 005Ch
        ld      c, 20
        call    BDOS
        or      a
        jr      nz, copied
        ld      de, tmp
        ld      c, 21
        call    BDOS
        jr      copy
copied: ld      de, tmp
        ld      c, 16
        call    BDOS
        ld      de, dst
        ld      c, 15
        call    BDOS
        inc     a
        jr      z, replace      ; no old destination
        ld      a, (dst + 9)
        and     80h
        jr      z, replace
        ld      de, isro
        ld      c, 9
        call    BDOS
        ld      c, 1
        call    BDOS
        and     5Fh
        cp      'Y'
        jr      z, unprotect
        ld      de, tmp
        ld      c, 19
        call    BDOS
        ld      de, notdel
        jr      message
unprotect:
        ld      a, (dst + 9)
        and     7Fh
        ld      (dst + 9), a
        ld      de, dst
        ld      c, 30
        call    BDOS
replace:
        ld      de, dst
        ld      c, 19
        call    BDOS
        ld      de, ren
        ld      c, 23
        call    BDOS
        ld      de, done
message:
        ld      c, 9
        jp      BDOS

dollars: db     '$$$'
nosrc:  db      'NO SOURCE', 13, 10, '$'
isro:   db      'DESTINATION IS R/O, DELETE (Y/N)?$'
notdel: db      13, 10, 'NOT DELETED', 13, 10, '$'
done:   db      13, 10, 'COPIED', 13, 10, '$'

dst:    ds      36, 0
tmp:    ds      36, 0
ren:    ds      36, 0
