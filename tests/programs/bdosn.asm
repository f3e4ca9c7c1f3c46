; BDOSN.COM: makes five BDOS calls (function 12) and then ends: with the
; argument R by its final RET, otherwise by BDOS function 0 (a sixth call).
; Prints nothing, so a resident extension that counts calls sees just these.
BDOS    equ     0005h

        org     0100h
        ld      b, 5
again:  push    bc
        ld      c, 12
        call    BDOS
        pop     bc
        djnz    again
        ld      a, (005Dh)
        cp      'R'
        ret     z
        ld      c, 0
        jp      BDOS
