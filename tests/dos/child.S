# CHILD.COM, the tests' small program for the V86 monitor. It does one
# thing, named by its command line, and ends:
#   CHILD EXIT n     exit code n (decimal, 0-255)
#   CHILD MODE       writes "real" or "v86" (the PE bit of the machine
#                    status word), exit code 0
#   CHILD DIVIDE     divides by zero under a divide-error handler of its own
#                    (vector 0), which writes "divide error"; exit code 0
#   CHILD WAIT       HLT with interrupts on until the BIOS clock (0040:006C)
#                    has ticked twice, exit code 0
#   CHILD LGDT       privileged instructions, each at the label of its name
#   CHILD LMSW       (child_lgdt, child_lmsw, child_cr3): LGDT, LMSW and a
#   CHILD CR3        move to CR3, which in real mode change nothing; exit
#                    code 0
# Exit code 1 for a command it does not know.

        .code16
        .section .start, "ax"
        .globl _start
_start:
        cld
        movw $0x81, %si
        movzbw 0x80, %bp
        addw %si, %bp                         # BP: the end of the command line
        call skip_spaces
        movw $commands, %bx
1:      movw (%bx), %di
        testw %di, %di
        jz unknown
        pushw %si
        call word_is
        popw %ax
        je 2f
        movw %ax, %si
        addw $4, %bx
        jmp 1b
2:      call skip_spaces
        jmp *2(%bx)
unknown:
        movw $0x4C01, %ax
        int $0x21

# skip_spaces: SI past blanks, up to BP.
skip_spaces:
        cmpw %bp, %si
        jae 1f
        cmpb $' ', (%si)
        jne 1f
        incw %si
        jmp skip_spaces
1:      ret

# word_is: ZF set when the word at SI is the upper-case text at DI; SI
# then stands behind it.
word_is:
        movb (%di), %al
        testb %al, %al
        jz 2f
        cmpw %bp, %si
        jae 3f
        movb (%si), %ah
        cmpb $'a', %ah
        jb 1f
        subb $'a' - 'A', %ah
1:      cmpb %al, %ah
        jne 3f
        incw %si
        incw %di
        jmp word_is
2:      cmpw %bp, %si                         # the word must end here
        jae 4f
        cmpb $' ', (%si)
        je 4f
        cmpb $'\r', (%si)
4:      ret
3:      orb $1, %al                           # clears ZF
        ret

# write: the text at DX, CX bytes, to standard output.
write:
        movw $1, %bx
        movb $0x40, %ah
        int $0x21
        ret

do_exit:
        xorw %ax, %ax
1:      cmpw %bp, %si
        jae 2f
        movb (%si), %cl
        subb $'0', %cl
        cmpb $9, %cl
        ja 2f
        movb $10, %ch
        mulb %ch
        addb %cl, %al
        incw %si
        jmp 1b
2:      movb $0x4C, %ah
        int $0x21

do_mode:
        smsw %ax
        movw $real_text, %dx
        movw $real_text_end - real_text, %cx
        testb $1, %al
        jz 1f
        movw $v86_text, %dx
        movw $v86_text_end - v86_text, %cx
1:      call write
        movw $0x4C00, %ax
        int $0x21

do_divide:
        movw $0x3500, %ax
        int $0x21
        movw %bx, old_divide
        movw %es, old_divide + 2
        movw $0x2500, %ax
        movw $divide_handler, %dx
        int $0x21
        xorb %cl, %cl
        movw $1, %ax
        divb %cl                              # two bytes: F6 F1
        pushw %ds
        movw $0x2500, %ax
        lds old_divide, %dx
        int $0x21
        popw %ds
        movw $0x4C00, %ax
        int $0x21

# The divide error returns to the DIV itself; the handler goes on behind it.
divide_handler:
        pushw %bp
        movw %sp, %bp
        addw $2, 2(%bp)
        popw %bp
        pushw %ax
        pushw %bx
        pushw %cx
        pushw %dx
        movw $divide_text, %dx
        movw $divide_text_end - divide_text, %cx
        call write
        popw %dx
        popw %cx
        popw %bx
        popw %ax
        iret

do_wait:
        pushw %ds
        movw $0x40, %ax
        movw %ax, %ds
        movw 0x6C, %bx
        addw $2, %bx
        sti
1:      hlt
        cmpw %bx, 0x6C
        jne 1b
        popw %ds
        movw $0x4C00, %ax
        int $0x21

do_lgdt:
        sgdtl table
        .globl child_lgdt
child_lgdt:
        lgdtl table
        movw $0x4C00, %ax
        int $0x21

do_lmsw:
        smsw %ax
        .globl child_lmsw
child_lmsw:
        lmsw %ax
        movw $0x4C00, %ax
        int $0x21

do_cr3:
        xorl %eax, %eax
        .globl child_cr3
child_cr3:
        movl %eax, %cr3
        movw $0x4C00, %ax
        int $0x21

        .section .rodata
commands:
        .word exit_word, do_exit
        .word mode_word, do_mode
        .word divide_word, do_divide
        .word wait_word, do_wait
        .word lgdt_word, do_lgdt
        .word lmsw_word, do_lmsw
        .word cr3_word, do_cr3
        .word 0
exit_word:      .asciz "EXIT"
mode_word:      .asciz "MODE"
divide_word:    .asciz "DIVIDE"
wait_word:      .asciz "WAIT"
lgdt_word:      .asciz "LGDT"
lmsw_word:      .asciz "LMSW"
cr3_word:       .asciz "CR3"
real_text:      .ascii "real\r\n"
real_text_end:
v86_text:       .ascii "v86\r\n"
v86_text_end:
divide_text:    .ascii "divide error\r\n"
divide_text_end:

        .bss
old_divide:
        .word 0, 0
table:
        .space 6

        .section .note.GNU-stack, "", @progbits
