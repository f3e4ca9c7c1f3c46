; TERM_DRW.COM: sends the bytes of the file named in its command tail to the
; console through BIOS CONOUT, exactly as they are, then echoes keys (BIOS
; CONIN, then CONOUT) until the key 'q', which ends it. A test writes a picture in a terminal's codes into
; the file and fills its last record with NULs, padding to a terminal (CP/M
; itself would fill it with ^Z, a code of some terminals).
BDOS    equ     0005h
FCB     equ     005Ch
BUFFER  equ     0080h

        org     0100h
        call    bios_find
        ld      de, FCB
        ld      c, 15           ; open file
        call    BDOS
        inc     a
        ret     z               ; no such file
record: ld      de, FCB
        ld      c, 20           ; read sequential
        call    BDOS
        or      a
        jr      nz, done
        ld      hl, BUFFER
        ld      b, 128
byte:   push    hl
        push    bc
        ld      c, (hl)
        call    conout
        pop     bc
        pop     hl
        inc     hl
        djnz    byte
        jr      record
done:   call    conin
        cp      'q'
        ret     z
        ld      c, a
        call    conout
        jr      done

        include "biosfind.inc"
