; Multiplication by repeated addition
;
; Multiplies the two 8-bit numbers at 2050h and 2051h and stores the 16-bit
; product at 2052h-2053h, low byte first.
; With 0Fh and 0Ch: 15 x 12 = 180 = 00B4h.
;
; The multiplicand is added to H,L as many times as the multiplier says:
; D,E holds the multiplicand, C counts the additions still to make.

	ORG 2000H
START:	LDA 2050H
	MOV E,A
	MVI D,00H	; D,E := the multiplicand
	LDA 2051H
	MOV C,A		; C := the multiplier
	LXI H,0000H	; H,L := 0, the product so far
	ORA A		; a multiplier of 0?
	JZ DONE		; then the product is 0
AGAIN:	DAD D		; H,L := H,L + D,E
	DCR C
	JNZ AGAIN
DONE:	SHLD 2052H	; (2052h) := L, (2053h) := H
	HLT

	ORG 2050H
	DB 0FH, 0CH	; the multiplicand and the multiplier
