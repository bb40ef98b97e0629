        ORG 2000H
        MVI A, 82H      ; A out, B in
        OUT 83H
        IN 81H
        CMA
        OUT 80H
        HLT
