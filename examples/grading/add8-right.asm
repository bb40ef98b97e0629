; The sum of the bytes at 2050H and 2051H at 2052H, the carry at 2053H.
        ORG  2000H
        LXI  H,2050H
        MOV  A,M        ; the first byte
        INX  H
        ADD  M          ; plus the second: CY is the carry
        INX  H
        MOV  M,A        ; the sum at 2052H
        INX  H
        MVI  A,0
        RAL             ; A = the carry, CY = 0 (A's bit 7)
        MOV  M,A        ; the carry at 2053H
        RAR             ; and back into CY
        HLT
