; A sine wave from a DAC (8255, mode 0)
;
; The 8085 has no sine: the program reads 64 samples of one period from a
; table, 128 + 127 sin(2 pi i / 64) for i = 0 to 63, and writes them to
; the DAC one after the other, about 1.3 kHz.
;
; The bench: an 8255 at ports 80h-83h, an 8-bit DAC on its port A (00h
; gives 0 V, FFh 5 V). A longer table, or a wait after each OUT, gives a
; lower frequency.

PORTA	EQU 80H
CONTROL	EQU 83H
SAMPLES	EQU 64

	ORG 2000H
START:	MVI A,80H	; all ports outputs
	OUT CONTROL
PERIOD:	LXI H,SINE
	MVI C,SAMPLES
NEXT:	MOV A,M		; the next sample
	OUT PORTA
	INX H
	DCR C
	JNZ NEXT
	JMP PERIOD

SINE:	DB 80H, 8CH, 99H, 0A5H, 0B1H, 0BCH, 0C7H, 0D1H
	DB 0DAH, 0E2H, 0EAH, 0F0H, 0F5H, 0FAH, 0FDH, 0FEH
	DB 0FFH, 0FEH, 0FDH, 0FAH, 0F5H, 0F0H, 0EAH, 0E2H
	DB 0DAH, 0D1H, 0C7H, 0BCH, 0B1H, 0A5H, 99H, 8CH
	DB 80H, 74H, 67H, 5BH, 4FH, 44H, 39H, 2FH
	DB 26H, 1EH, 16H, 10H, 0BH, 06H, 03H, 02H
	DB 01H, 02H, 03H, 06H, 0BH, 10H, 16H, 1EH
	DB 26H, 2FH, 39H, 44H, 4FH, 5BH, 67H, 74H

	END START
