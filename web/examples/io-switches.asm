; Switches to LEDs (8255, mode 0)
;
; Whatever the eight switches say, the eight LEDs show: flip a switch on
; the Bench tab and its lamp follows at once.
;
; The bench: an 8255 at ports 80h-83h, the switches on its port B and the
; LEDs on its port A (a closed switch drives its line high, a lamp lights
; while its line is high).
;
; The control word 82h = 1000 0010b sets mode 0 with port A an output,
; port B an input and both halves of port C outputs:
;   bit 7    1   mode set (0 would be the bit set/reset of port C)
;   bits 6-5 00  group A in mode 0
;   bit 4    0   port A output
;   bit 3    0   PC4-PC7 output
;   bit 2    0   group B in mode 0
;   bit 1    1   port B input
;   bit 0    0   PC0-PC3 output

PORTA	EQU 80H
PORTB	EQU 81H
CONTROL	EQU 83H

	ORG 2000H
START:	MVI A,82H	; A out, B in, C out
	OUT CONTROL
LOOP:	IN PORTB	; A := the switches
	OUT PORTA	; the LEDs show them
	JMP LOOP	; for ever: stop it with STOP

	END START
