; HALTTOP.COM: a HALT at 0EFFFh stops with the program counter at 0F000h.
        org     0100h
        ld      a, 76h          ; HALT
        ld      (0EFFFh), a
        jp      0EFFFh
