; VECTORS.COM: the user number mask and the drive vectors as a program sees
; them. Sets user 3Fh and shows what function 32 then reports (U..); resets
; drive A: (37) and shows the login vector (L....); searches the current
; drive, which logs it in again (L....); resets it once more, selects it
; (14) and shows the login vector (L....); write-protects it (28) and shows
; the read-only vector (O....). Expected: U1F L0000 L0001 L0001 O0001.
BDOS    equ     0005h

        org     0100h
        ld      e, 3Fh
        ld      c, 32
        call    BDOS
        ld      e, 0FFh
        ld      c, 32
        call    BDOS
        ld      b, 'U'
        call    report
        ld      e, 0
        ld      c, 32
        call    BDOS            ; back to user 0, where the files are
        call    logout
        call    login
        ld      de, any
        ld      c, 17
        call    BDOS
        call    login
        call    logout
        ld      e, 0
        ld      c, 14
        call    BDOS
        call    login
        ld      c, 28
        call    BDOS
        ld      c, 29
        ld      b, 'O'
        call    vector
        jp      crlf

logout: ld      de, 0001h
        ld      c, 37
        jp      BDOS

login:  ld      c, 24
        ld      b, 'L'
; BDOS function C; its result HL shown as the letter B and four hex digits.
vector: push    bc
        call    BDOS
        pop     bc
        jp      pword

        include "report.inc"
        include "hexout.inc"

any:    db      0, '???????????'
        ds      24, 0
