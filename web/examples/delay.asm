; A delay loop with the kit's pause
;
; Counts down from 5 to 0 in register A, one count a second: watch the
; register panel. A hardware kit would spend the second in a delay loop of
; counted instructions; this kit has its own instruction for waiting:
; PAUSE n (opcode EDh) waits n tenths of a second and goes on.
;
; DELAY is the usual delay subroutine, built on PAUSE: it waits D seconds.

	ORG 2000H
START:	MVI C,05H	; C := 5, the count
NEXT:	MOV A,C		; A shows the count
	MVI D,01H	; one second
	CALL DELAY
	DCR C
	JNZ NEXT
	MOV A,C		; A := 0
	HLT

; DELAY: waits D seconds (D at least 1); changes D and the flags.
DELAY:	PAUSE 10	; ten tenths of a second
	DCR D
	JNZ DELAY
	RET
