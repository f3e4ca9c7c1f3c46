; BIOSSTOP.COM: calls the BIOS entry named by the first letter of the first
; argument (the name in the default FCB):
; B BOOT, W WBOOT, H HOME, T SETTRK, S SETSEC, R READ, X WRITE.
        org     0100h
        ld      a, (005Dh)
        ld      hl, table
next:   ld      b, (hl)
        inc     b
        dec     b
        ret     z               ; end of the table: no such letter
        inc     hl
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        inc     hl
        cp      b
        jr      nz, next
        ex      de, hl
        ld      bc, 0
        jp      (hl)

table:  db      'B'
        dw      0F800h
        db      'W'
        dw      0F803h
        db      'H'
        dw      0F818h
        db      'T'
        dw      0F81Eh
        db      'S'
        dw      0F821h
        db      'R'
        dw      0F827h
        db      'X'
        dw      0F82Ah
        db      0
        dw      0
