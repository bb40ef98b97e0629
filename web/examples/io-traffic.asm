; A traffic light with timed phases (8255, mode 0)
;
; A four-way junction: the north-south road and the east-west road take
; turns, green for 4 s, then amber for 1.5 s, while the other road is red
; and its pedestrians may walk across it.
;
; The bench: an 8255 at ports 80h-83h; port A drives north (bits 0-3) and
; east (bits 4-7), port B south (bits 0-3) and west (bits 4-7). Each road's
; four bits: bit 0 red, bit 1 amber, bit 2 green, bit 3 the pedestrians'
; walk (their don't-walk lamp is lit while walk is not).
;
;   road nibble:  1 red   2 amber   4 green   9 red and walk
;
; Each phase is a line of the table: port A's byte, port B's byte, tenths
; of a second. A new line (an all-red pause) needs PHASES raised.

PORTA	EQU 80H		; north and east
PORTB	EQU 81H		; south and west
CONTROL	EQU 83H
PHASES	EQU 4

	ORG 2000H
START:	MVI A,80H	; all ports outputs
	OUT CONTROL
CYCLE:	LXI H,TABLE
	MVI C,PHASES
PHASE:	MOV A,M		; north and east
	OUT PORTA
	INX H
	MOV A,M		; south and west
	OUT PORTB
	INX H
	MOV B,M		; how long, in tenths of a second
	INX H
	CALL DELAY
	DCR C
	JNZ PHASE
	JMP CYCLE

;	        A (E N)  B (W S)  tenths
TABLE:	DB 94H, 94H, 40	; north-south green; east-west red, walk across it
	DB 12H, 12H, 15	; north-south amber; east-west red
	DB 49H, 49H, 40	; north-south red, walk across it; east-west green
	DB 21H, 21H, 15	; north-south red; east-west amber

; DELAY: waits B tenths of a second (B from 1 to 255) at the 8085's
; 3.072 MHz: 12800 turns of a 24 T-state loop are 0.1 s. Changes A, B, D,
; E and the flags.
DELAY:	LXI D,3200H	; 12800 turns
DLOOP:	DCX D		; 6 T-states
	MOV A,D		; 4
	ORA E		; 4
	JNZ DLOOP	; 10
	DCR B
	JNZ DELAY
	RET

	END START
