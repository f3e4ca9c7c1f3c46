; TERM_DRW.COM: sends the bytes of the file named in its command tail to the
; console through BIOS CONOUT, exactly as they are, then echoes keys (BIOS
; CONIN, then CONOUT) until the key 'q', which ends it. A test writes a picture in a terminal's codes into
; the file and fills its last record with NULs, padding to a terminal (CP/M
; itself would fill it with ^Z, a code of some terminals).
BDOS    equ     0005h
WBOOT   equ     0001h           ; the address of the BIOS warm boot entry
FCB     equ     005Ch
BUFFER  equ     0080h

        org     0100h
        ld      hl, (WBOOT)     ; CONOUT is the entry 9 bytes after WBOOT
        ld      de, 9
        add     hl, de
        ld      (conout + 1), hl
        ld      hl, (WBOOT)     ; CONIN 6 bytes after it
        ld      de, 6
        add     hl, de
        ld      (conin + 1), hl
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

conout: jp      0
conin:  jp      0
