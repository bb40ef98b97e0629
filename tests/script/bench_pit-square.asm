; Counter 0 a 1 kHz square wave (mode 3, 1536 at 1.536 MHz), counter 1
; in BCD counting down from 2000 (mode 2), counter 2 left alone; then a
; short wait, and the count of counter 1 latched and read into 3000h.
        ORG 2000H
        MVI A,36H
        OUT 87H
        MVI A,00H
        OUT 84H
        MVI A,06H
        OUT 84H
        MVI A,75H
        OUT 87H
        MVI A,00H
        OUT 85H
        MVI A,20H
        OUT 85H
        MVI B,200
WAIT:   DCR B
        JNZ WAIT
        MVI A,40H
        OUT 87H
        IN 85H
        STA 3000H
        IN 85H
        STA 3001H
        HLT
