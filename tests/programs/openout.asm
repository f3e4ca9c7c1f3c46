; OPENOUT.COM: writes to the console and closes while a file it made is open:
; makes OUT.DAT, writes one record of 'R', prints a line, closes the file.
BDOS    equ     0005h

        org     0100h
        ld      de, fcb
        ld      c, 19           ; delete any old file
        call    BDOS
        ld      de, fcb
        ld      c, 22           ; make
        call    BDOS
        ld      hl, 0080h       ; the record: 128 times 'R'
        ld      b, 128
fill:   ld      (hl), 'R'
        inc     hl
        djnz    fill
        ld      de, fcb
        ld      c, 21           ; write sequential
        call    BDOS
        ld      de, text
        ld      c, 9            ; print string
        call    BDOS
        ld      de, fcb
        ld      c, 16           ; close
        call    BDOS
        ret

text:   db      'console output', 13, 10, '$'
fcb:    db      0, 'OUT     DAT'
        ds      24, 0
