; A running light (8255, mode 0)
;
; One lit LED runs from LED 0 to LED 7 and round again, a step every
; 0.15 s.
;
; The bench: an 8255 at ports 80h-83h, the LEDs on its port A.
; Control word 80h: mode 0, ports A, B and C all outputs.
;
; RLC turns the byte left by one, bit 7 coming round into bit 0, so the
; one set bit walks along the lamps. Start with 81h instead of 01h for two
; lights, or use RRC to run the other way.

PORTA	EQU 80H
CONTROL	EQU 83H

	ORG 2000H
START:	MVI A,80H	; all ports outputs
	OUT CONTROL
	MVI C,01H	; C := the pattern, LED 0 lit
NEXT:	MOV A,C
	OUT PORTA
	MVI B,15	; 15 hundredths of a second
	CALL DELAY
	MOV A,C
	RLC		; the light one place on
	MOV C,A
	JMP NEXT

; DELAY: waits B hundredths of a second (B from 1 to 255) at the 8085's
; 3.072 MHz: 1280 turns of a 24 T-state loop are 10 ms. Changes A, B, D,
; E and the flags.
DELAY:	LXI D,0500H	; 1280 turns
DLOOP:	DCX D		; 6 T-states
	MOV A,D		; 4
	ORA E		; 4
	JNZ DLOOP	; 10
	DCR B
	JNZ DELAY
	RET

	END START
