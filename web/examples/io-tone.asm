; A square wave from the 8253 on the buzzer: a scale
;
; Counter 0 of an 8253 in mode 3 divides its clock by a count into a
; square wave: at 1.536 MHz a count of 1536 (0600h) gives 1 kHz. The
; program plays the C major scale, 0.3 s a note; the processor only
; changes the count, the timer makes the tone.
;
; The bench: an 8253 at ports 84h-87h (counters 0-2, control word), OUT0
; on the buzzer and the scope; GATE0 is not wired, so it is high.
; Control word 36h: counter 0, low byte then high byte, mode 3, binary.
; A note's count is 1536000 / its frequency.

COUNTER0 EQU 84H
CONTROL	EQU 87H
NOTES	EQU 8

	ORG 2000H
START:	MVI A,36H	; counter 0, LSB then MSB, mode 3, binary
	OUT CONTROL
SCALE:	LXI H,COUNTS
	MVI C,NOTES
NOTE:	MOV A,M		; the count's low byte
	OUT COUNTER0
	INX H
	MOV A,M		; its high byte: the tone changes at the next half period
	OUT COUNTER0
	INX H
	MVI B,30	; 0.3 s
	CALL DELAY
	DCR C
	JNZ NOTE
	JMP SCALE

;	  C5    D5    E5    F5    G5    A5    B5    C6
COUNTS:	DW 2937, 2616, 2331, 2200, 1959, 1745, 1555, 1467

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
