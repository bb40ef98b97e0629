; An ADC channel shown on the LEDs (two 8255s)
;
; Converts channel 0 of an 8-channel ADC again and again and shows each
; result on the LEDs: turn knob 0 on the Bench tab and the lamps follow
; (00h at 0 V, FFh at 5 V).
;
; The bench: the converter on the first 8255 (ports 80h-83h): its data
; on port A, the channel number on port B's bits 0-2, and its control on
; port C: PC0 START, PC1 OE (output enable), PC7 EOC (end of
; conversion). The LEDs on the second 8255's port A (ports 88h-8Bh).
;
; A conversion: the channel on port B; a pulse on START (rising: latch
; the channel; falling: start, EOC low); wait for EOC high; OE high puts
; the result on the data lines for IN. PC0 and PC1 change one at a time
; by the 8255's bit set/reset words: 0000 bbbs, b the bit, s its level.

ADCDATA	EQU 80H		; first 8255, port A: the result (input)
CHANNEL	EQU 81H		; port B: the channel (output)
ADCCTRL	EQU 82H		; port C: PC0 START, PC1 OE out; PC7 EOC in
PPI1	EQU 83H
LEDS	EQU 88H		; second 8255, port A
PPI2	EQU 8BH

START_1	EQU 01H		; bit set/reset: PC0 high
START_0	EQU 00H		; PC0 low
OE_1	EQU 03H		; PC1 high
OE_0	EQU 02H		; PC1 low

	ORG 2000H
START:	MVI A,98H	; mode 0: A in, C upper in, B out, C lower out
	OUT PPI1
	MVI A,80H	; all outputs
	OUT PPI2
	MVI A,OE_0
	OUT PPI1
	MVI A,START_0
	OUT PPI1
CONVERT: MVI A,00H	; channel 0
	OUT CHANNEL
	MVI A,START_1	; latch the channel
	OUT PPI1
	MVI A,START_0	; and start
	OUT PPI1
BUSY:	IN ADCCTRL
	ANI 80H		; EOC
	JZ BUSY		; low while the conversion runs
	MVI A,OE_1	; the result on the data lines
	OUT PPI1
	IN ADCDATA
	MOV B,A
	MVI A,OE_0
	OUT PPI1
	MOV A,B
	OUT LEDS	; the LEDs show it
	JMP CONVERT

	END START
