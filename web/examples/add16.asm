; Addition of two 16-bit numbers
;
; The numbers are at 2050h-2051h and 2052h-2053h, each low byte first, as
; the 8085 keeps words. The sum goes to 2054h-2055h (low byte first) and
; the carry out of bit 15 to 2056h.
; With 1234h and 0ABCDh: 1234h + ABCDh = BE01h, no carry.
;
; DAD adds one register pair to H,L in one instruction.

	ORG 2000H
START:	LHLD 2050H	; L := (2050h), H := (2051h): the first number
	XCHG		; D,E := the first number
	LHLD 2052H	; H,L := the second number
	MVI C,00H	; C := 0, the carry so far
	DAD D		; H,L := H,L + D,E; CY is the carry out of bit 15
	JNC STORE
	INR C		; a carry: C := 1
STORE:	SHLD 2054H	; (2054h) := L, (2055h) := H
	MOV A,C
	STA 2056H	; the carry
	HLT

	ORG 2050H
	DW 1234H	; the first number: 34h at 2050h, 12h at 2051h
	DW 0ABCDH	; the second number
