; Forgets that a sum can carry: 2053H is always 00.
        ORG  2000H
        LDA  2050H
        MOV  B,A
        LDA  2051H
        ADD  B
        STA  2052H
        MVI  A,0
        STA  2053H
        HLT
