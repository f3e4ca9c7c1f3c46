; IMGFILES.COM: the file functions on the drive the command names (IMGFILES C:),
; across several extents, with each BDOS result shown as a letter and a hex
; byte (open, close and make show 00 for any directory code 0 to 3):
;   M W C    make BIG.DAT, write 300 records sequentially (each holds its
;            number), close
;   O R N V  open it, read it to the end (R: the end's result), N the records
;            read, V 00 when every record held its number
;   r s P    random read of record 200, a sequential read after it (the same
;            record again), set random record (P: 00C9 after it)
;   w w C    random writes of record 150 (all 'X') and record 300 (one more), close
;   S Z      file size (Z: 012D records)
;   m x c    make SMALL.TXT, write a record of text, close
;   N A E    rename SMALL.TXT to NEW.TXT, make it read-only, system and
;            archived, delete it (refused: FF)
;   T U D    make TEMP.DAT, write a record, delete it
BDOS    equ     0005h
FCB1    equ     005Ch
DMA     equ     0080h
COUNT   equ     300

        org     0100h
        ld      sp, stack
        ; Every FCB works on the drive the command names.
        ld      a, (FCB1)
        ld      (big), a
        ld      (small), a
        ld      (temp), a
        ld      (ren), a
        ld      (newf), a

        ld      de, big
        call    erase
        ld      de, small
        call    erase
        ld      de, newf
        call    erase

        ; Make and write.
        ld      hl, big
        call    fresh
        ld      de, big
        ld      c, 22
        call    dircall
        ld      b, 'M'
        call    report
        ld      hl, 0
        ld      (recno), hl
wloop:  call    fillrec
        ld      de, big
        ld      c, 21
        call    BDOS
        or      a
        jr      nz, wdone
        ld      hl, (recno)
        inc     hl
        ld      (recno), hl
        ld      de, COUNT
        or      a
        sbc     hl, de
        jr      nz, wloop
        xor     a
wdone:  ld      b, 'W'
        call    report
        ld      de, big
        ld      c, 16
        call    dircall
        ld      b, 'C'
        call    report

        ; Open and read back.
        ld      hl, big
        call    fresh
        ld      de, big
        ld      c, 15
        call    dircall
        ld      b, 'O'
        call    report
        ld      hl, 0
        ld      (recno), hl
        xor     a
        ld      (bad), a
rloop:  ld      de, big
        ld      c, 20
        call    BDOS
        or      a
        jr      nz, rdone
        call    checkrec
        ld      hl, (recno)
        inc     hl
        ld      (recno), hl
        jr      rloop
rdone:  ld      b, 'R'
        call    report
        ld      hl, (recno)
        ld      b, 'N'
        call    pword
        ld      a, (bad)
        ld      b, 'V'
        call    report

        ; Random read, then sequential, then the random record.
        ld      hl, 200
        call    setrand
        ld      de, big
        ld      c, 33
        call    BDOS
        ld      b, 'r'
        call    report
        ld      hl, 200
        ld      (recno), hl
        call    checkrec
        ld      de, big
        ld      c, 20
        call    BDOS
        ld      b, 's'
        call    report
        call    checkrec
        ld      de, big
        ld      c, 36
        call    BDOS
        ld      hl, (big + 33)
        ld      b, 'P'
        call    pword

        ; Random writes inside and at the end.
        ld      hl, DMA
        ld      b, 128
xfill:  ld      (hl), 'X'
        inc     hl
        djnz    xfill
        ld      hl, 150
        call    setrand
        ld      de, big
        ld      c, 34
        call    BDOS
        ld      b, 'w'
        call    report
        ld      hl, COUNT
        ld      (recno), hl
        call    fillrec
        ld      hl, COUNT
        call    setrand
        ld      de, big
        ld      c, 34
        call    BDOS
        ld      b, 'w'
        call    report
        ld      de, big
        ld      c, 16
        call    dircall
        ld      b, 'C'
        call    report

        ; The file size.
        ld      hl, big
        call    fresh
        ld      de, big
        ld      c, 35
        call    BDOS
        ld      b, 'S'
        call    report
        ld      hl, (big + 33)
        ld      b, 'Z'
        call    pword

        ; A small text file.
        ld      hl, small
        call    fresh
        ld      de, small
        ld      c, 22
        call    dircall
        ld      b, 'm'
        call    report
        ld      hl, text
        ld      de, DMA
        ld      bc, 128
        ldir
        ld      de, small
        ld      c, 21
        call    BDOS
        ld      b, 'x'
        call    report
        ld      de, small
        ld      c, 16
        call    dircall
        ld      b, 'c'
        call    report

        ; Rename, attributes, a refused delete.
        ld      de, ren
        ld      c, 23
        call    BDOS
        ld      b, 'N'
        call    report
        ld      hl, newf + 9
        set     7, (hl)
        inc     hl
        set     7, (hl)
        inc     hl
        set     7, (hl)
        ld      de, newf
        ld      c, 30
        call    BDOS
        ld      b, 'A'
        call    report
        ld      de, newf
        ld      c, 19
        call    BDOS
        ld      b, 'E'
        call    report

        ; A file made, written and deleted.
        ld      hl, temp
        call    fresh
        ld      de, temp
        ld      c, 22
        call    dircall
        ld      b, 'T'
        call    report
        ld      de, temp
        ld      c, 21
        call    BDOS
        ld      b, 'U'
        call    report
        ld      de, temp
        call    erase
        ld      b, 'D'
        call    report
        call    crlf
        jp      0

; BDOS function C on the FCB at DE; a directory code 0 to 3 becomes 0.
dircall:
        call    BDOS
        cp      4
        ret     nc
        xor     a
        ret

erase:  ld      c, 19
        jp      BDOS

; Clears bytes 12 to 35 of the FCB at HL.
fresh:  ld      de, 12
        add     hl, de
        ld      b, 24
fresh1: ld      (hl), 0
        inc     hl
        djnz    fresh1
        ret

; BIG.DAT's random record is HL.
setrand:
        ld      (big + 33), hl
        xor     a
        ld      (big + 35), a
        ret

; The DMA record for record number `recno`: its number, then its low byte.
fillrec:
        ld      hl, (recno)
        ld      (DMA), hl
        ld      a, l
        ld      hl, DMA + 2
        ld      b, 126
fill1:  ld      (hl), a
        inc     hl
        djnz    fill1
        ret

; Sets `bad` when the DMA record is not the one `fillrec` makes for `recno`.
checkrec:
        ld      hl, (DMA)
        ld      de, (recno)
        or      a
        sbc     hl, de
        jr      nz, wrong
        ld      a, e
        ld      hl, DMA + 2
        ld      b, 126
check1: cp      (hl)
        jr      nz, wrong
        inc     hl
        djnz    check1
        ret
wrong:  ld      a, 1
        ld      (bad), a
        ret

        include "report.inc"
        include "hexout.inc"

text:   db      'Text on the image.', 13, 10, 1Ah
        ds      128 - 21, 1Ah
recno:  dw      0
bad:    db      0
big:    db      0, 'BIG     DAT'
        ds      24
small:  db      0, 'SMALL   TXT'
        ds      24
temp:   db      0, 'TEMP    DAT'
        ds      24
ren:    db      0, 'SMALL   TXT', 0, 0, 0, 0
        db      0, 'NEW     TXT', 0, 0, 0, 0
        ds      4
newf:   db      0, 'NEW     TXT'
        ds      24
        ds      64
stack:
