# Entry points of the test system: the start from the boot sector, int 21h
# and int 20h, the CPU's fault vectors, and the way back into a program.
#
# Every entry saves the caller's registers on the caller's stack and copies
# them from there into system_frame, switches to the system's own segment
# and stack, and calls the services (system.cpp, g++ -m16 code, which
# addresses everything by 32-bit offsets from DS = SS = the system's
# segment). The way back writes system_frame to the stack at
# system_caller_ss:system_caller_esp and returns from the interrupt there.
# A service that changes those two returns to another program: into a
# child that EXEC starts, or to the parent when a child ends.
#
# On the caller's stack the frame is, from the stack pointer up: EDI, ESI,
# EBP, ESP, EBX, EDX, ECX, EAX (pushal), ES, DS, and IP, CS, FLAGS of the
# interrupt: 42 bytes, 21 words.
#
# In real mode a fault is an interrupt through the vector of its number:
# 00h divide error, 06h invalid opcode, 0Ch stack fault and 0Dh general
# protection, the one an offset beyond a segment's 64 KiB limit raises.
# The PC's interrupt controller puts IRQ 4 (COM1) and IRQ 5 on 0Ch and 0Dh
# too; the serial ports here run with their interrupts off and nothing in
# the emulator uses IRQ 5. Under a virtual-8086 monitor that reflects the
# faults of its child to these vectors, they land here all the same.
#
# The code here runs in real mode, and in virtual-8086 mode when a monitor
# reflects a program's int 21h to it: it uses no instruction that the
# monitor would have to emulate besides the port accesses that its I/O
# permission map allows, and never HLT.

        .code16
        .set frame_words, 21

        .section .start, "ax"
        .globl _start
_start:
        cli
        movw %cs, %ax
        movw %ax, %ds
        movw %ax, %es
        movw %ax, %ss
        movl $__stack_top, %esp
        cld

        # The system's vectors, in the interrupt table at 0000:0000.
        xorw %ax, %ax
        movw %ax, %es
        movw $vectors, %si
1:      lodsw                           # vector number, or FFFFh at the end
        cmpw $0xFFFF, %ax
        je 2f
        movw %ax, %di
        shlw $2, %di
        movsw                           # offset of the handler
        movw %cs, %es:(%di)
        jmp 1b
2:      movw %cs, %ax
        movw %ax, %es

        # The boot sector hands over the number of sectors it read.
        movzwl %cx, %eax
        pushl %eax
        calll system_main               # sets up the first program's start
        addl $4, %esp
        jmp return_to_caller
        .size _start, . - _start

        .text

# int 21h: the DOS services.
int21:
        pushw %ds
        pushw %es
        pushal
        calll enter
        calll system_service
        jmp return_to_caller

# int 20h: the end of a program with exit code 0, as 21h/4C00h.
int20:
        pushw %ds
        pushw %es
        pushal
        calll enter
        calll system_end_program_0
        jmp return_to_caller

# The fault vectors: the number of the fault, then what all share.
fault00:
        pushw $0x00
        jmp fault
fault06:
        pushw $0x06
        jmp fault
fault0c:
        pushw $0x0C
        jmp fault
fault0d:
        pushw $0x0D
fault:
        # The stack holds the fault number, then IP, CS, FLAGS.
        movw %sp, %bp
        movzwl %ss:(%bp), %eax          # fault number
        movzwl %ss:2(%bp), %ebx         # IP
        movzwl %ss:4(%bp), %ecx         # CS
        movw %cs, %dx
        movw %dx, %ds
        movw %dx, %es
        movw %dx, %ss
        movl $__stack_top, %esp
        pushl %ebx
        pushl %ecx
        pushl %eax
        calll system_fault              # never returns

# From the caller's stack, with the registers pushed: the caller's SS:ESP
# kept, the frame copied to system_frame, and DS, ES, SS:ESP the system's.
# Called with a 32-bit return address on the caller's stack, which is
# taken along to the new stack.
enter:
        popl %ebx                       # the return address
        movw %ss, %cs:system_caller_ss
        movl %esp, %cs:system_caller_esp
        movw %sp, %si
        movw %ss, %ax
        movw %ax, %ds
        movw %cs, %ax
        movw %ax, %es
        movw $system_frame, %di
        movw $frame_words, %cx
        cld
        rep movsw
        movw %ax, %ds
        movw %ax, %ss
        movl $__stack_top, %esp
        pushl %ebx
        retl

# The frame in system_frame to the stack at system_caller_ss:_esp, and
# from there back into the program.
return_to_caller:
        cli
        movw system_caller_ss, %es
        movw system_caller_esp, %di
        movw $system_frame, %si
        movw $frame_words, %cx
        cld
        rep movsw
        movw system_caller_ss, %ss      # no interrupt until ESP is set too
        movl system_caller_esp, %esp
        popal
        popw %es
        popw %ds
        iret

# void system_stop(void): the end of the test. The magic breakpoint
# (xchg bx, bx) stops the emulator in its debugger, and the test's debugger
# script quits there.
        .globl system_stop
system_stop:
        xchgw %bx, %bx
1:      jmp 1b

        .section .rodata
# The vectors the system takes: number, handler.
vectors:
        .word 0x20, int20
        .word 0x21, int21
        .word 0x00, fault00
        .word 0x06, fault06
        .word 0x0C, fault0c
        .word 0x0D, fault0d
        .word 0xFFFF

        .section .note.GNU-stack, "", @progbits
