; BCD up-counter on the display
;
; Counts 00 to 99 in decimal, about two counts a second, and starts again
; at 00. Stop it with STOP.
;
; Run it and watch register B count in decimal in the register panel.
; While it runs, the kit's digits show each step's address and opcode,
; so the count itself shows on the digits when you single-step: SS GO,
; 2000, then STEP, STEP, ... (a count is on the data digits after each
; second OUT 18H).
;
; The program drives the display itself, through two output ports:
;   19h, the control byte: it clears the six digits. The kit picks the
;        entry mode from the text of the byte; after XRA A each new
;        digit enters from the right, pushing the others left.
;   18h, a segment pattern: bit 7 is segment a, bit 6 b, ... bit 1 g
;        (bit 0 is not used), and a segment lights when its bit is 0.
; DAA after the addition keeps B in BCD: 09h + 1 gives 10h, 99h + 1 00h.

	ORG 2000H
START:	MVI B,00H	; B := the count, two BCD digits
AGAIN:	XRA A		; the control byte: clear, enter from the right
	OUT 19H
	MOV A,B
	RRC		; the tens digit into the low four bits
	RRC
	RRC
	RRC
	ANI 0FH
	CALL SHOW	; the tens digit
	MOV A,B
	ANI 0FH
	CALL SHOW	; the units digit
	PAUSE 5		; the kit's own EDh: waits 5 tenths of a second
	MOV A,B
	ADI 01H		; one more
	DAA		; decimal adjust: stays BCD
	MOV B,A
	JMP AGAIN

; SHOW: lights the digit in A (0 to 9) as the next digit from the right.
SHOW:	LXI H,SEGMENTS
	ADD L		; H,L := SEGMENTS + A (the table stays within one page)
	MOV L,A
	MOV A,M		; A := the digit's segment pattern
	OUT 18H
	RET

SEGMENTS: DB 02H, 9EH, 24H, 0CH, 98H, 48H, 40H, 1EH, 00H, 08H	; 0 to 9
