; Block move
;
; Copies a block of COUNT bytes from SOURCE (2050h) to DEST (2070h),
; one byte at a time: H,L points into the source, D,E into the
; destination, C counts the bytes still to go.

COUNT	EQU 10			; how many bytes

	ORG 2000H
START:	LXI H,SOURCE	; H,L := the first source byte
	LXI D,DEST	; D,E := the first destination byte
	MVI C,COUNT	; C := the bytes to copy
NEXT:	MOV A,M		; A := the byte at H,L
	STAX D		; store it at D,E
	INX H		; on to the next byte of each block
	INX D
	DCR C		; one fewer to go
	JNZ NEXT	; until C is 0
	HLT

	ORG 2050H
SOURCE:	DB 11H, 22H, 33H, 44H, 55H, 66H, 77H, 88H, 99H, 0AAH

DEST	EQU 2070H	; the copy goes here
