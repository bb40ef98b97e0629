; A square wave from a DAC (8255, mode 0)
;
; The DAC's output steps between 0 V and 5 V, half a millisecond each
; way: a square wave of about 1 kHz on the scope.
;
; The bench: an 8255 at ports 80h-83h, an 8-bit DAC on its port A (00h
; gives 0 V, FFh 5 V). Change the two levels for a smaller wave, or the
; counts of the two waits for another frequency or duty cycle.

PORTA	EQU 80H
CONTROL	EQU 83H
HALF	EQU 108		; 108 turns of 14 T-states and the call: 0.5 ms

	ORG 2000H
START:	MVI A,80H	; all ports outputs
	OUT CONTROL
WAVE:	MVI A,00H	; low
	OUT PORTA
	CALL WAIT
	MVI A,0FFH	; high
	OUT PORTA
	CALL WAIT
	JMP WAVE

; WAIT: about half a millisecond at 3.072 MHz. Changes C and the flags.
WAIT:	MVI C,HALF
WLOOP:	DCR C		; 4 T-states
	JNZ WLOOP	; 10
	RET

	END START
