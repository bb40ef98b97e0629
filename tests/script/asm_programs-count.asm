; Counts C down from 3, adding 2 to A each time; A ends as 06h.
COUNT	EQU	3
	ORG	2000H
START:	MVI	A,0
	MVI	C,COUNT
LOOP:	ADI	2
	DCR	C
	JNZ	LOOP
	STA	RESULT
	HLT
RESULT:	DS	1
	END	START
