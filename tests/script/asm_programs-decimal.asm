; Addresses written as decimal numbers: the assembly takes them as
; written, with a warning for each.
	ORG 2100H
	LDA 2050
	STA 3000
	HLT
