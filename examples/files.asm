; FILES.COM: a small file utility working only through the BDOS. It writes
; DEMO.TXT (make, sequential write, close), reads it back to the console
; (open, sequential read, close) and lists the disk (search first and next).
BDOS    equ     0005h
PRINT   equ     9
OPEN    equ     15
CLOSE   equ     16
FIRST   equ     17
NEXT    equ     18
DELETE  equ     19
READ    equ     20
WRITE   equ     21
MAKE    equ     22
SETDMA  equ     26
BUFFER  equ     0080h
RECORDS equ     2

        org     0100h
        ; Write: the text goes out record by record straight from memory.
        ld      de, fcb
        ld      c, DELETE
        call    BDOS
        call    rewind
        ld      de, fcb
        ld      c, MAKE
        call    BDOS
        inc     a
        jp      z, failed
        ld      a, 80h          ; the module byte as open leaves it: this BDOS
        ld      (fcb + 14), a   ; warns when it closes an FCB open did not prepare
        ld      hl, text
        ld      b, RECORDS
wrec:   push    bc
        push    hl
        ex      de, hl
        ld      c, SETDMA
        call    BDOS
        ld      de, fcb
        ld      c, WRITE
        call    BDOS
        pop     hl
        pop     bc
        or      a
        jp      nz, failed
        ld      de, 128
        add     hl, de
        djnz    wrec
        ld      de, fcb
        ld      c, CLOSE
        call    BDOS
        ld      de, wrote
        call    print

        ; Read it back through the default buffer, up to the end-of-text mark.
        call    rewind
        ld      de, fcb
        ld      c, OPEN
        call    BDOS
        inc     a
        jp      z, failed
        ld      de, BUFFER
        ld      c, SETDMA
        call    BDOS
rrec:   ld      de, fcb
        ld      c, READ
        call    BDOS
        or      a
        jr      nz, rdone
        ld      hl, BUFFER
        ld      b, 128
rchar:  ld      a, (hl)
        cp      1Ah
        jr      z, rrec
        ld      e, a
        ld      c, 2
        push    bc
        push    hl
        call    BDOS
        pop     hl
        pop     bc
        inc     hl
        djnz    rchar
        jr      rrec
rdone:  ld      de, fcb
        ld      c, CLOSE
        call    BDOS

        ; List every file of the drive, one name a line.
        ld      de, listing
        call    print
        ld      de, BUFFER
        ld      c, SETDMA
        call    BDOS
        ld      de, all
        ld      c, FIRST
search: call    BDOS
        inc     a
        ret     z
        dec     a               ; the entry's place in the record: 0 to 3
        rrca                    ; times 32, its offset there
        rrca
        rrca
        ld      l, a
        ld      h, 0
        ld      de, BUFFER + 1
        add     hl, de
        ld      b, 11
lname:  ld      a, b
        cp      3
        jr      nz, lchar
        ld      a, (hl)
        cp      ' '
        jr      z, lnext        ; no type: no dot
        ld      e, '.'
        call    putc
lchar:  ld      a, (hl)
        and     7Fh             ; the high bits carry attributes
        cp      ' '
        jr      z, lnext        ; the padding of name and type
        ld      e, a
        call    putc
lnext:  inc     hl
        djnz    lname
        ld      de, crlf
        call    print
        ld      de, all
        ld      c, NEXT
        jr      search

failed: ld      de, trouble
        jp      print

; Start the FCB afresh: extent, module and record count, current record.
rewind: xor     a
        ld      (fcb + 12), a
        ld      (fcb + 13), a
        ld      (fcb + 14), a
        ld      (fcb + 15), a
        ld      (fcb + 32), a
        ret

putc:   push    bc
        push    hl
        ld      c, 2
        call    BDOS
        pop     hl
        pop     bc
        ret

print:  ld      c, PRINT
        jp      BDOS

fcb:    db      0, 'DEMO    TXT', 0, 0, 0, 0
        ds      20
all:    db      0, '???????????', 0, 0, 0, 0
        ds      20
wrote:  db      'Wrote DEMO.TXT, reading it back:', 13, 10, '$'
listing: db     13, 10, 'Files on this drive:', 13, 10, '$'
trouble: db     'File error!', 13, 10, '$'
crlf:   db      13, 10, '$'

text:   db      'This file was written by FILES.COM through the BDOS:', 13, 10
        db      'make file, write sequential and close file.', 13, 10
        db      'Type it with "type demo.txt", erase it with "era demo.txt".', 13, 10
        ds      RECORDS * 128 - ($ - text), 1Ah
