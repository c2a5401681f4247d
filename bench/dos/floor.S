# FLOOR.COM: the least a colour-cycling program on DOS must do at every
# frame, timed like PACE.COM: wait for the vertical retrace, read the 768
# bytes of the DAC back with rep insb, write 768 bytes with rep outsb, and
# look for a key the way the show does (int 21h/0Bh, then int 16h/01h). It
# writes "rotation_frames=F rotation_ticks=U" for F passes, U being BIOS
# clock ticks (18.2065 a second); at one pass per frame of mode 13h
# (70.086 a second) F passes take F / 70.086 seconds.
#
# Plain 16-bit real-mode code of its own, with no run-time library: the
# .COM image is at offset 100h, CS = DS = ES = SS.

        .code16

        .set kPasses, 420
        .set kInputStatus, 0x3DA
        .set kRetraceBit, 0x08
        .set kDacReadIndex, 0x3C7
        .set kDacWriteIndex, 0x3C8
        .set kDacData, 0x3C9

        .section .start, "ax"
        .globl _start
_start:
        cld
        movw $0x0013, %ax               # mode 13h
        int $0x10

        call next_tick
        movw %ax, start_ticks
        movw $kPasses, %bp
pass:
        movw $kInputStatus, %dx
1:      inb %dx, %al                    # the end of the frame: retrace begins
        testb $kRetraceBit, %al
        jz 1b
2:      inb %dx, %al                    # and ends
        testb $kRetraceBit, %al
        jnz 2b

        xorb %al, %al
        movw $kDacReadIndex, %dx
        outb %al, %dx
        movw $kDacData, %dx
        movw $dac, %di
        movw $768, %cx
        rep insb

        xorb %al, %al
        movw $kDacWriteIndex, %dx
        outb %al, %dx
        movw $kDacData, %dx
        movw $dac, %si
        movw $768, %cx
        rep outsb

        movw $0x0B00, %ax               # DOS: is a character waiting?
        int $0x21
        movb $0x01, %ah                 # BIOS: the key at the front of the buffer
        int $0x16

        decw %bp
        jnz pass

        call ticks
        subw start_ticks, %ax
        movw %ax, %bx

        movw $0x0003, %ax               # text mode again
        int $0x10

        movw $frames_text, %dx
        movw $frames_text_end - frames_text, %cx
        call write
        movw $kPasses, %ax
        call write_number
        movw $ticks_text, %dx
        movw $ticks_text_end - ticks_text, %cx
        call write
        movw %bx, %ax
        call write_number
        movw $line_end, %dx
        movw $2, %cx
        call write
        movw $0x4C00, %ax
        int $0x21

# AX: the low word of the BIOS tick count at 0040:006Ch.
ticks:
        pushw %es
        movw $0x0040, %ax
        movw %ax, %es
        movw %es:0x6C, %ax
        popw %es
        ret

# AX: the tick count right after the next tick, so that no fraction is lost.
next_tick:
        call ticks
        movw %ax, %si
1:      call ticks
        cmpw %ax, %si
        je 1b
        ret

# CX bytes at DS:DX to standard output.
write:
        pushw %bx
        movw $0x4000, %ax
        movw $1, %bx
        int $0x21
        popw %bx
        ret

# AX in decimal to standard output.
write_number:
        movw $digits_end, %di
        movw $10, %si
1:      xorw %dx, %dx
        divw %si
        addb $'0', %dl
        decw %di
        movb %dl, (%di)
        testw %ax, %ax
        jnz 1b
        movw %di, %dx
        movw $digits_end, %cx
        subw %di, %cx
        jmp write

        .section .rodata
frames_text:
        .ascii "rotation_frames="
frames_text_end:
ticks_text:
        .ascii " rotation_ticks="
ticks_text_end:
line_end:
        .ascii "\r\n"

        .bss
start_ticks:
        .word 0
digits:
        .space 5
digits_end:
dac:
        .space 768

        .section .note.GNU-stack, "", @progbits
