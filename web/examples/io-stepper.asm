; A stepper motor, one turn each way (8255, mode 0)
;
; A four-phase stepper of 1.8 degrees a full step turns once forward (200
; steps, 2 s), stops for half a second, turns once back, and again.
;
; The bench: an 8255 at ports 80h-83h, the motor's coils A, B, C and D on
; port A's bits 0 to 3 (through a driver: a 1 energises a coil).
;
; Full steps drive two neighbouring coils at a time: AB, BC, CD, DA, the
; low four bits of 33h turned left by RLC (66h, CCh, 99h); RRC walks back.
; Wave drive (one coil at a time) starts from 11h instead; half steps
; (0.9 degrees) need a table: 01h 03h 02h 06h 04h 0Ch 08h 09h.

PORTA	EQU 80H
CONTROL	EQU 83H
STEPS	EQU 200		; one turn

	ORG 2000H
START:	MVI A,80H	; all ports outputs
	OUT CONTROL
	MVI E,33H	; E := the coil pattern
AGAIN:	MVI C,STEPS
FWD:	MOV A,E
	RLC		; the next pattern forward
	MOV E,A
	OUT PORTA
	MVI B,1		; 10 ms a step
	CALL DELAY
	DCR C
	JNZ FWD
	MVI B,50	; half a second at rest
	CALL DELAY
	MVI C,STEPS
BACK:	MOV A,E
	RRC		; the next pattern backward
	MOV E,A
	OUT PORTA
	MVI B,1
	CALL DELAY
	DCR C
	JNZ BACK
	MVI B,50
	CALL DELAY
	JMP AGAIN

; DELAY: waits B hundredths of a second (B from 1 to 255) at the 8085's
; 3.072 MHz: 1280 turns of a 24 T-state loop are 10 ms. Changes A, B and
; the flags; keeps D and E.
DELAY:	PUSH D
DOUTER:	LXI D,0500H	; 1280 turns
DLOOP:	DCX D		; 6 T-states
	MOV A,D		; 4
	ORA E		; 4
	JNZ DLOOP	; 10
	DCR B
	JNZ DOUTER
	POP D
	RET

	END START
