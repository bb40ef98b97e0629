; Sorting in ascending order (bubble sort)
;
; 2050h holds how many numbers there are (at least two); the numbers follow
; from 2051h on and are sorted in place, smallest first.
; 45h, 12h, F0h, 03h, 88h, 12h become 03h, 12h, 12h, 45h, 88h, F0h.
;
; Each pass walks the array comparing neighbours and swaps a pair that is
; out of order, so the largest number of the pass ends at the pass's end.
; B counts the passes, C the comparisons of a pass.

	ORG 2000H
START:	LDA 2050H
	MOV B,A		; B := the count
	DCR B		; count - 1 passes
PASS:	LXI H,2051H	; H,L := the first number
	MOV C,B		; count - 1 comparisons each pass
COMPARE: MOV A,M	; A := this number
	INX H		; H,L := the next one
	CMP M		; A - next: CY set when A is smaller
	JC INORDER	; A < next: in order
	JZ INORDER	; A = next: in order too
	MOV D,M		; swap: D := next
	MOV M,A		; next := A
	DCX H
	MOV M,D		; this := D
	INX H
INORDER: DCR C
	JNZ COMPARE
	DCR B
	JNZ PASS
	HLT

	ORG 2050H
	DB 6				; the count
	DB 45H, 12H, 0F0H, 03H, 88H, 12H	; the numbers
