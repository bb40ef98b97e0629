; A sawtooth wave from a DAC (8255, mode 0)
;
; The DAC's output climbs from 0 V to 5 V and drops back at once: each
; OUT is one step up, and after FFh the next INR gives 00h. A period is
; 256 turns of a 24 T-state loop, 2 ms at 3.072 MHz: 500 Hz.
;
; The bench: an 8255 at ports 80h-83h, an 8-bit DAC on its port A (00h
; gives 0 V, FFh 5 V). DCR in place of INR draws the falling sawtooth.

PORTA	EQU 80H
CONTROL	EQU 83H

	ORG 2000H
START:	MVI A,80H	; all ports outputs
	OUT CONTROL
	XRA A
RAMP:	OUT PORTA	; 10 T-states
	INR A		; 4
	JMP RAMP	; 10

	END START
