; A clock kept by the 8253 on RST 7.5, shown as minutes and seconds
;
; Counter 0 of an 8253 in mode 2 (rate generator) divides its 1.536 MHz
; clock by 15360: OUT0 pulses once every 10 ms, and each rising edge
; interrupts the 8085 on RST 7.5. The interrupt routine counts hundredths,
; seconds and minutes; the main program only shows MM.SS on four
; multiplexed digits.
;
; The bench: the 8253 at ports 84h-87h, OUT0 wired to RST 7.5; an 8255 at
; 80h-83h, the segments on port A, the digit selects on port B (bit 0 the
; rightmost digit), common cathode.
;
; RST 7.5 jumps to 003Ch. SIM with 0Bh (bit 3: set the masks; 5.5 and 6.5
; masked, 7.5 not) and EI let it in. Taking an interrupt turns interrupts
; off, so the routine ends with EI before RET.
; 8253 control word 34h: counter 0, low byte then high byte, mode 2, binary.

SEGS	EQU 80H		; 8255 port A: the segments
DIGITS	EQU 81H		; port B: the digit select lines
PPI	EQU 83H
COUNTER0 EQU 84H
PIT	EQU 87H
TENMS	EQU 15360	; 1536000 / 100

	ORG 003CH	; the RST 7.5 vector
	JMP TICK

	ORG 2000H
START:	LXI SP,27FFH
	LXI H,0000H
	SHLD SECS	; 00:00 (the seconds and then the minutes)
	XRA A
	STA HUNDR
	MVI A,80H	; 8255: all ports outputs
	OUT PPI
	MVI A,34H	; 8253: counter 0, LSB then MSB, mode 2
	OUT PIT
	MVI A,LOW TENMS
	OUT COUNTER0
	MVI A,HIGH TENMS
	OUT COUNTER0	; counting from here
	MVI A,0BH	; unmask RST 7.5 only
	SIM
	EI
SHOWALL: LHLD SECS	; L := the seconds, H := the minutes, in one read
	XCHG		; E := the seconds, D := the minutes (BCD)
	MOV A,E
	ANI 0FH
	MVI B,01H	; units of seconds on digit 0
	CALL SHOW
	MOV A,E
	RRC
	RRC
	RRC
	RRC
	ANI 0FH
	MVI B,02H	; tens of seconds on digit 1
	CALL SHOW
	MOV A,D
	ANI 0FH
	MVI B,84H	; units of minutes on digit 2, with its point
	CALL SHOW
	MOV A,D
	RRC
	RRC
	RRC
	RRC
	ANI 0FH
	MVI B,08H	; tens of minutes on digit 3
	CALL SHOW
	JMP SHOWALL

; SHOW: lights digit B (its select bit; bit 7: the point too) with the
; decimal digit in A for 2 ms. Changes A, H, L and the flags.
SHOW:	LXI H,PATTERNS
	ADD L		; H,L := PATTERNS + A (the table stays within a page)
	MOV L,A
	XRA A
	OUT DIGITS	; every digit dark while the segments change
	MOV A,B
	ANI 80H		; the point
	ORA M		; and the digit's segments
	OUT SEGS
	MOV A,B
	ANI 0FH
	OUT DIGITS	; this digit lit
	LXI H,256	; 256 turns of 24 T-states: 2 ms at 3.072 MHz
WAIT:	DCX H
	MOV A,H
	ORA L
	JNZ WAIT
	RET

; TICK: every 10 ms, on RST 7.5. Keeps every register.
TICK:	PUSH PSW
	LDA HUNDR
	INR A
	CPI 100
	JC TSTORE	; not a second yet
	LDA SECS
	ADI 01H
	DAA
	CPI 60H
	JC SSTORE	; not a minute yet
	LDA MINS
	ADI 01H
	DAA
	CPI 60H
	JC MSTORE
	XRA A		; an hour: from 00:00 again
MSTORE:	STA MINS
	XRA A
SSTORE:	STA SECS
	XRA A
TSTORE:	STA HUNDR
	POP PSW
	EI
	RET

; The segments of 0 to 9 (common cathode: gfedcba, a 1 lit).
PATTERNS: DB 3FH, 06H, 5BH, 4FH, 66H, 6DH, 7DH, 07H, 7FH, 6FH

HUNDR:	DB 0		; hundredths, 0 to 99
SECS:	DB 0		; seconds, BCD 00 to 59
MINS:	DB 0		; minutes, BCD 00 to 59

	END START
