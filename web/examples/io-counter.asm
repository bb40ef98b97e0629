; A decimal counter on multiplexed seven-segment digits (8255)
;
; Counts 0000 to 9999 and round again, ten counts a second, on four
; digits that share one set of segment lines.
;
; The bench: an 8255 at ports 80h-83h; the digits' segments on port A
; (bit 0 segment a ... bit 6 segment g, bit 7 the point) and their select
; lines on port B (bit 0 the rightmost digit ... bit 3 the leftmost),
; common cathode: a 1 lights a segment, a 1 selects a digit.
;
; One digit is lit at a time, each for 2 ms in turn: all four come round
; every 8 ms, too fast for the eye, and seem lit together. Every select
; line goes low between two digits, or the next digit's segments would
; flash on the last one (ghosting). D,E hold the count as four BCD digits.

SEGS	EQU 80H		; port A: the segments
DIGITS	EQU 81H		; port B: the digit select lines
CONTROL	EQU 83H

	ORG 2000H
START:	MVI A,80H	; all ports outputs
	OUT CONTROL
	LXI D,0000H	; D,E := the count: thousands, hundreds, tens, units
COUNT:	MVI C,12	; 12 rounds of the four digits: 0.1 s
SCAN:	MOV A,E
	ANI 0FH
	MVI B,01H	; the units on digit 0
	CALL SHOW
	MOV A,E
	RRC
	RRC
	RRC
	RRC
	ANI 0FH
	MVI B,02H	; the tens on digit 1
	CALL SHOW
	MOV A,D
	ANI 0FH
	MVI B,04H	; the hundreds on digit 2
	CALL SHOW
	MOV A,D
	RRC
	RRC
	RRC
	RRC
	ANI 0FH
	MVI B,08H	; the thousands on digit 3
	CALL SHOW
	DCR C
	JNZ SCAN
	MOV A,E		; one more, in decimal
	ADI 01H
	DAA
	MOV E,A
	MOV A,D
	ACI 00H		; the carry out of the tens
	DAA
	MOV D,A		; 9999 + 1 gives 0000
	JMP COUNT

; SHOW: lights the digit selected by B with the decimal digit in A (0-9)
; for 2 ms. Changes A, H, L and the flags.
SHOW:	LXI H,PATTERNS
	ADD L		; H,L := PATTERNS + A (the table stays within a page)
	MOV L,A
	XRA A
	OUT DIGITS	; every digit dark while the segments change
	MOV A,M
	OUT SEGS
	MOV A,B
	OUT DIGITS	; this digit lit
	LXI H,256	; 256 turns of 24 T-states: 2 ms at 3.072 MHz
WAIT:	DCX H
	MOV A,H
	ORA L
	JNZ WAIT
	RET

; The segments of 0 to 9 (common cathode: gfedcba, a 1 lit).
PATTERNS: DB 3FH, 06H, 5BH, 4FH, 66H, 6DH, 7DH, 07H, 7FH, 6FH

	END START
