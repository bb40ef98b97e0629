; A delay loop of counted instructions, for the Intel 8085 at its real speed
; (Model: 8085, Speed: Real, 3.072 MHz: one T-state is 0.326 microseconds).
;
; Counts down from 9 to 0 in register B, about one count a second: watch B
; on the register panel. The time is counted in T-states:
;
;   DLY:  DCX D      6       one pass of the loop: 6 + 4 + 4 + 10 = 24 T
;         MOV A,D    4       (the last JNZ, not taken, is 7)
;         ORA E      4       64000 passes: 64000 * 24 - 3 = 1,535,997 T,
;         JNZ DLY   10       half a second at 3.072 MHz
;
; SECOND runs the loop twice, with LXI, DCR, JNZ, the CALL and the RET
; around it: 3,072,074 T in all, one second and 24 microseconds.
; In the kit's own model (ten instructions a frame) the same loop would
; take over an hour: that model counts no T-states.

	ORG 2000H
START:	MVI B,09H	; the count
SHOW:	CALL SECOND	; 18 T
	DCR B
	JNZ SHOW
	HLT

; SECOND: waits one second at 3.072 MHz; changes A, C, D, E and the flags.
SECOND:	MVI C,02H	; two halves                          7 T
HALF:	LXI D,0FA00H	; 64000 passes                        10 T
DLY:	DCX D		;                                      6 T
	MOV A,D		;                                      4 T
	ORA E		; Z once D and E are both 0            4 T
	JNZ DLY		;                                     10/7 T
	DCR C		;                                      4 T
	JNZ HALF	;                                     10/7 T
	RET		;                                     10 T

	END START
