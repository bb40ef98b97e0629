; A triangle wave from a DAC (8255, mode 0)
;
; The DAC's output climbs from 0 V to 5 V one step (1/255 of 5 V) at a
; time, then comes down the same way: a triangle of about 220 Hz.
;
; The bench: an 8255 at ports 80h-83h, an 8-bit DAC on its port A (00h
; gives 0 V, FFh 5 V).

PORTA	EQU 80H
CONTROL	EQU 83H

	ORG 2000H
START:	MVI A,80H	; all ports outputs
	OUT CONTROL
	XRA A		; A := 00h, the lowest level
UP:	OUT PORTA
	INR A
	CPI 0FFH
	JNZ UP		; up to FEh, then FFh is the top
DOWN:	OUT PORTA
	DCR A
	JNZ DOWN	; down to 01h, then 00h is the bottom
	JMP UP

	END START
