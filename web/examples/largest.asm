; The largest number of an array
;
; 2050h holds how many numbers the array has (at least one); the numbers
; follow from 2051h on. The largest goes to 2060h.
; With 23h, A7h, 45h, FEh, 12h the answer is FEh.
;
; A keeps the largest number so far; CMP M compares it with each number
; in turn and sets CY when the number in memory is larger.

	ORG 2000H
START:	LXI H,2050H	; H,L := the count
	MOV C,M		; C := how many numbers
	INX H
	MOV A,M		; A := the first number: the largest so far
	DCR C		; the numbers still to compare
	JZ DONE		; only one number
LOOP:	INX H		; H,L := the next number
	CMP M		; A - (H,L): CY set when the number is larger
	JNC SMALLER	; not larger: keep A
	MOV A,M		; the new largest
SMALLER: DCR C
	JNZ LOOP
DONE:	STA 2060H	; the largest
	HLT

	ORG 2050H
	DB 5				; the count
	DB 23H, 0A7H, 45H, 0FEH, 12H	; the numbers
