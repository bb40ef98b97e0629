; Addition of two 8-bit numbers
;
; The two numbers are in memory at 2050h and 2051h. The program adds them
; and stores the sum at 2052h and the carry (00h or 01h) at 2053h.
; With 9Ah and 87h: 9Ah + 87h = 121h, so 2052h gets 21h and 2053h 01h.
;
; Assemble, then Run (or GO 2000 EXEC). Look at 2052h and 2053h with the
; keypad (RESET 2052 NEXT) or in the Memory tab.

	ORG 2000H
START:	LDA 2050H	; A := the first number
	MOV B,A		; keep it in B
	LDA 2051H	; A := the second number
	MVI C,00H	; C := 0, the carry so far
	ADD B		; A := A + B; CY is the carry out of bit 7
	JNC STORE	; no carry: C stays 0
	INR C		; a carry: C := 1
STORE:	STA 2052H	; the sum
	MOV A,C
	STA 2053H	; the carry
	HLT		; done: the panel shows E

	ORG 2050H
	DB 9AH, 87H	; the two numbers
