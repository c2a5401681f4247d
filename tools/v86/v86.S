# V86.COM: runs a DOS program in virtual-8086 mode, the way DOS runs under a
# memory manager such as EMM386, so that the program meets what it would
# meet there.
#
#   V86 PROGRAM [ARGUMENTS]
#
# PROGRAM is started by DOS EXEC (int 21h, 4B00h) from virtual-8086 mode;
# without an extension PROGRAM.COM is tried, then PROGRAM.EXE. The exit code
# is the program's. A fault that is no interrupt for DOS or the BIOS (a
# privileged instruction, a segment-limit violation) ends the program with
# the line "v86: #GP at SSSS:OOOO" (the exception, #GP or the like #SS, and
# the faulting CS:IP in hex) on standard output and exit code 240. When the monitor cannot start the program at
# all, it says why and ends with 241.
#
# Of DOS it needs the services that every DOS has: resize memory (4Ah),
# get and set an interrupt vector (35h, 25h), EXEC (4B00h), the child's
# exit code (4Dh), write to a handle (40h) and exit (4Ch).
#
# How a 386 runs real-mode code under a protected-mode monitor:
#
# - EFLAGS.VM = 1 puts the CPU in virtual-8086 mode: segment registers hold
#   paragraph numbers again and address SEG * 16 + offset, with 64 KiB
#   limits, but the code runs at privilege level 3 under protected mode's
#   rules. The monitor sets VM by an IRETD at level 0; the CPU clears it
#   whenever an interrupt or exception takes it back to level 0.
# - Such an interrupt switches to the level-0 stack that the task state
#   segment (TSS) names in SS0:ESP0, and pushes the real-mode code's GS, FS,
#   DS, ES, SS, ESP, EFLAGS, CS and EIP there (then an error code, for some
#   exceptions), and loads null selectors into DS, ES, FS and GS. IRETD from
#   level 0 with VM set in the popped EFLAGS pops all nine and goes back.
# - With IOPL = 3, CLI, STI, PUSHF, POPF, INT n and IRET work in
#   virtual-8086 mode as in real mode, except that INT n goes through the
#   protected-mode interrupt table (IDT), not the real-mode vectors at 0:0.
#   IN and OUT are always checked against the I/O bitmap of the TSS: a 0 bit
#   allows its port. Every other instruction that only level 0 may run (HLT,
#   LGDT, LIDT, LMSW, moves to or from control registers) raises a general-
#   protection fault (#GP) instead.
# - The monitor turns each interrupt back into a real-mode one ("reflects"
#   it): it pushes FLAGS, CS and IP on the real-mode stack, clears IF, TF
#   and AC, and resumes at the handler of the real-mode vector table. The
#   BIOS, DOS and resident programs thus see software interrupts, hardware
#   interrupts (IRQs) and the exceptions of real mode as they would there.
# - The PICs still deliver IRQ 0-7 at vectors 8-15, where the CPU also
#   raises its exceptions 8 and 10-14; those exceptions push an error code,
#   IRQs do not. Since every entry from virtual-8086 mode starts at the same
#   ESP0, the stack pointer tells which of the two came in.
#
# The monitor runs from one segment, that of its PSP: its real-mode code
# and the virtual-8086 code that starts the child are 16-bit code there, the
# level-0 handlers are 32-bit code in a segment with the same base, so that
# a label is the same offset in every mode.

        .set EFLAGS_TF, 1 << 8
        .set EFLAGS_IF, 1 << 9
        .set EFLAGS_IOPL3, 3 << 12
        .set EFLAGS_VM, 1 << 17
        .set EFLAGS_AC, 1 << 18
        .set EFLAGS_RESERVED, 1 << 1          # always set
        .set V86_EFLAGS, EFLAGS_VM | EFLAGS_IOPL3 | EFLAGS_IF | EFLAGS_RESERVED

        .set FAULT_EXIT, 240
        .set CANNOT_START_EXIT, 241

        # Selectors of the global descriptor table below.
        .set CODE32, 0x08
        .set DATA32, 0x10
        .set FLAT, 0x18
        .set TSS, 0x20
        .set CODE16, 0x28
        .set DATA16, 0x30

        # The TSS of a 386: ESP0 at 4, SS0 at 8, the offset of the I/O
        # bitmap at 102, the bitmap behind the 104 bytes. A bit for each of
        # the 65536 ports, and a byte of ones behind them, since the CPU
        # reads two bytes of the bitmap for each access.
        .set TSS_ESP0, 4
        .set TSS_SS0, 8
        .set TSS_IOMAP_BASE, 102
        .set TSS_SIZE, 104
        .set IOMAP_BYTES, 65536 / 8
        .set TSS_LIMIT, TSS_SIZE + IOMAP_BYTES

        .set STUB_SIZE, 8                     # of each interrupt entry

        .code16

        .section .start, "ax"
        .globl _start
        .type _start, @function
_start:
        cld
        movw %cs, %ax
        movw 0x0002, %bx                      # PSP: the segment past our memory
        subw %ax, %bx
        cmpw $__program_paragraphs, %bx
        jb no_memory
        movl $__stack_top, %esp

        movw $__bss_start, %di
        movw $__bss_end, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb
        movw %cs, monitor_segment

        # PE set in the machine status word: some monitor runs already.
        smsw %ax
        testb $1, %al
        jnz already_protected

        # Give the memory behind the stack back to DOS, for the child.
        movw $__program_paragraphs, %bx
        movb $0x4A, %ah
        int $0x21
        jc no_memory

        call parse_command_line
        jc usage
        call take_break_vectors
        call build_tables
        call run_in_v86

        # Back in real mode.
        cmpb $0, fault_vector
        jne report_fault
        cmpb $0, exec_failed
        jne report_exec_error
        movb child_exit_code, %al
        jmp exit

report_fault:
        movzbw fault_vector, %bx
        subw $8, %bx
        shlw $1, %bx
        movw exception_names(%bx), %ax
        movw %ax, fault_line_name
        movw fault_cs, %ax
        movw $fault_line_cs, %di
        call put_hex4
        movw fault_ip, %ax
        movw $fault_line_ip, %di
        call put_hex4
        movw $fault_line, %dx
        movw $fault_line_end - fault_line, %cx
        call write
        movb $FAULT_EXIT, %al
        jmp exit

report_exec_error:
        movw $cannot_run, %dx
        movw $cannot_run_end - cannot_run, %cx
        call write
        movw $program_name, %dx
        movw %dx, %di
        movw $-1, %cx
        xorb %al, %al
        repne scasb
        notw %cx
        decw %cx
        call write
        movw $dos_error, %dx
        movw $dos_error_end - dos_error, %cx
        call write
        movw $number, %di
        movb exec_error, %al
        call put_decimal
        movw $number, %dx
        movw %di, %cx
        subw %dx, %cx
        call write
        movw $closing, %dx
        movw $closing_end - closing, %cx
        call write
        jmp cannot_start

usage:
        movw $usage_line, %dx
        movw $usage_line_end - usage_line, %cx
        jmp say_and_refuse
no_memory:
        movw $no_memory_line, %dx
        movw $no_memory_line_end - no_memory_line, %cx
        jmp say_and_refuse
already_protected:
        movw $protected_line, %dx
        movw $protected_line_end - protected_line, %cx
say_and_refuse:
        call write
cannot_start:
        movb $CANNOT_START_EXIT, %al
exit:
        movb $0x4C, %ah
        int $0x21
        .size _start, . - _start

        .text

# write: CX bytes at DS:DX to standard output.
write:
        movw $1, %bx
        movb $0x40, %ah
        int $0x21
        ret

# put_hex4: AX as four hex digits at DI.
put_hex4:
        movw $4, %cx
1:      rolw $4, %ax
        movw %ax, %bx
        andw $0x0F, %bx
        movb hex_digits(%bx), %dl
        movb %dl, (%di)
        incw %di
        loop 1b
        ret

# put_decimal: AL in decimal at DI, without leading zeros; DI ends behind
# the digits.
put_decimal:
        movb $10, %cl
        xorb %ah, %ah
        divb %cl
        movb %ah, %ch                         # CH: the ones
        xorb %ah, %ah
        divb %cl                              # AL: the hundreds, AH: the tens
        testb %al, %al
        jz 1f
        addb $'0', %al
        stosb
        jmp 2f
1:      testb %ah, %ah
        jz 3f
2:      movb %ah, %al
        addb $'0', %al
        stosb
3:      movb %ch, %al
        addb $'0', %al
        stosb
        ret

# parse_command_line: the first word of the command tail (PSP:80h, a length
# byte and the text) is the program, the rest its own command tail. Carry
# set when there is no program. A program without an extension becomes
# PROGRAM.COM, and may become PROGRAM.EXE (try_exe).
parse_command_line:
        movw $0x81, %si
        movzbw 0x80, %dx
        addw %si, %dx                         # DX: the end of the text
1:      cmpw %dx, %si
        jae 9f
        lodsb
        cmpb $' ', %al
        je 1b
        cmpb $'\t', %al
        je 1b
        cmpb $'\r', %al
        je 9f
        decw %si
        movw $program_name, %di
        xorb %bl, %bl                         # a '.' since the last '\', ':' or '/'
2:      cmpw %dx, %si
        jae 4f
        lodsb
        cmpb $' ', %al
        je 3f
        cmpb $'\t', %al
        je 3f
        cmpb $'\r', %al
        je 3f
        cmpb $'.', %al
        jne 5f
        movb $1, %bl
5:      cmpb $'\\', %al
        je 6f
        cmpb $':', %al
        je 6f
        cmpb $'/', %al
        jne 7f
6:      xorb %bl, %bl
7:      stosb
        jmp 2b
3:      decw %si
4:      testb %bl, %bl
        jnz 8f
        movw %di, extension
        movl $0x4D4F432E, (%di)               # ".COM"
        addw $4, %di
        movb $1, try_exe
8:      movb $0, (%di)
        # The rest, separator included, as the child's command tail.
        movw $child_tail + 1, %di
        movw %dx, %cx
        subw %si, %cx
        movb %cl, child_tail
        rep movsb
        movb $'\r', (%di)
        clc
        ret
9:      stc
        ret

# take_break_vectors: our own handlers for Ctrl-C (int 23h) and critical
# errors (int 24h). While the monitor itself is DOS's current program, a
# Ctrl-C or an "Abort" would end it in virtual-8086 mode, leaving the CPU
# in tables that DOS then gives away; our handlers ignore the Ctrl-C and
# fail the call instead. While the child runs they go on to the handlers
# that were there before, so that the child meets DOS's usual ones. DOS
# takes the vectors back from our PSP when we exit.
take_break_vectors:
        movw $0x3523, %ax
        int $0x21
        movw %bx, dos_break_vector
        movw %es, dos_break_vector + 2
        movw $0x3524, %ax
        int $0x21
        movw %bx, dos_critical_vector
        movw %es, dos_critical_vector + 2
        pushw %ds
        popw %es
        movw $0x2523, %ax
        movw $break_handler, %dx
        int $0x21
        movw $0x2524, %ax
        movw $critical_error_handler, %dx
        int $0x21
        ret

break_handler:
        cmpb $0, %cs:child_running
        je 1f
        ljmpw *%cs:dos_break_vector
1:      iret

critical_error_handler:
        cmpb $0, %cs:child_running
        je 1f
        ljmpw *%cs:dos_critical_vector
1:      movb $3, %al                          # fail the call
        iret

# build_tables: the bases of the descriptors, the IDT and the TSS, all of
# which lie in our segment.
build_tables:
        movzwl monitor_segment, %eax
        shll $4, %eax
        movl %eax, %edx                       # EDX: our linear base
        movw $CODE32, %bx
        call set_base
        movw $DATA32, %bx
        call set_base
        movw $CODE16, %bx
        call set_base
        movw $DATA16, %bx
        call set_base
        leal tss(%edx), %eax
        movw $TSS, %bx
        call set_base
        leal gdt(%edx), %eax
        movl %eax, gdt_descriptor + 2
        leal idt(%edx), %eax
        movl %eax, idt_descriptor + 2
        movw monitor_segment, %ax
        movw %ax, real_mode_entry + 2

        # The interrupt gates: 32-bit interrupt gates (type Eh: IF cleared
        # on entry) of level 3, so that INT n from virtual-8086 mode may use
        # them, into the level-0 code.
        movw $idt, %di
        movw $interrupt_entries, %ax
        movw $256, %cx
1:      movw %ax, (%di)                       # offset 0-15
        movw $CODE32, 2(%di)
        movw $0xEE00, 4(%di)                  # present, level 3, type Eh
        movw $0, 6(%di)                       # offset 16-31
        addw $STUB_SIZE, %ax
        addw $8, %di
        loop 1b

        # The TSS: the level-0 stack; the I/O bitmap is all zeros (every
        # port allowed) from the zeroed storage, with its closing byte.
        movl $ring0_stack_top, tss + TSS_ESP0
        movw $DATA32, tss + TSS_SS0
        movw $TSS_SIZE, tss + TSS_IOMAP_BASE
        movb $0xFF, tss + TSS_LIMIT
        ret

# set_base: EAX as the base of the descriptor at selector BX.
set_base:
        movw %ax, gdt + 2(%bx)
        rorl $16, %eax
        movb %al, gdt + 4(%bx)
        movb %ah, gdt + 7(%bx)
        rorl $16, %eax
        ret

# run_in_v86: protected mode, the child in virtual-8086 mode, and back to
# real mode when the virtual-8086 code ends.
run_in_v86:
        sidtl real_idt_descriptor             # the real-mode vector table
        pushfl
        cli
        movl %esp, saved_esp                  # also the virtual-8086 stack
        pushl $EFLAGS_RESERVED                # NT, IOPL and the rest cleared
        popfl
        lgdtl gdt_descriptor
        movl %cr0, %eax
        orb $1, %al                           # PE
        movl %eax, %cr0
        ljmpl $CODE32, $protected_mode

# Real mode again, in our segment: every segment register gets its
# real-mode value anew.
real_mode_return:
        movw %cs, %ax
        movw %ax, %ds
        movw %ax, %es
        movw %ax, %fs
        movw %ax, %gs
        movw %ax, %ss
        movl saved_esp, %esp
        popfl
        ret

        .code32
protected_mode:
        movw $DATA32, %ax
        movw %ax, %ds
        movw %ax, %ss
        movl $ring0_stack_top, %esp
        movw $FLAT, %ax
        movw %ax, %es
        xorw %ax, %ax
        movw %ax, %fs
        movw %ax, %gs
        lidtl idt_descriptor
        # The task register names the TSS, and with it SS0:ESP0 and the I/O
        # bitmap, for every entry from virtual-8086 mode.
        movw $TSS, %ax
        ltrw %ax

        # Into virtual-8086 mode at v86_main: the frame that an interrupt
        # from there would leave, for IRETD.
        movzwl monitor_segment, %eax
        pushl %eax                            # GS
        pushl %eax                            # FS
        pushl %eax                            # DS
        pushl %eax                            # ES
        pushl %eax                            # SS
        movl saved_esp, %ecx
        pushl %ecx                            # ESP: the real-mode stack
        pushl $V86_EFLAGS
        pushl %eax                            # CS
        pushl $v86_main                       # EIP
        iretl

# The entries of the 256 interrupt gates, STUB_SIZE bytes apart: each
# pushes its vector (a byte, sign-extended) and goes to interrupt.
        .balign STUB_SIZE
interrupt_entries:
        .set vector, 0
        .rept 256
        .byte 0x6A, vector                    # push $vector
        jmp interrupt
        .balign STUB_SIZE, 0xCC
        .set vector, vector + 1
        .endr

# The virtual-8086 frame, at the top of the level-0 stack.
        .set frame_eip, ring0_stack_top - 36
        .set frame_cs, ring0_stack_top - 32
        .set frame_eflags, ring0_stack_top - 28
        .set frame_esp, ring0_stack_top - 24
        .set frame_ss, ring0_stack_top - 20
        .set frame_es, ring0_stack_top - 16
        .set frame_ds, ring0_stack_top - 12
        .set frame_fs, ring0_stack_top - 8
        .set frame_gs, ring0_stack_top - 4
        # ESP after the PUSHAL below when the CPU pushed an error code; 4
        # more without one.
        .set ENTRY_ESP_WITH_CODE, ring0_stack_top - 36 - 4 - 4 - 32

interrupt:
        pushal
        movw $DATA32, %ax
        movw %ax, %ds
        movw $FLAT, %ax
        movw %ax, %es
        movzbl 32(%esp), %ebx                 # the vector
        cmpl $ENTRY_ESP_WITH_CODE, %esp
        je exception

        # Reflect: FLAGS, CS and IP onto the real-mode stack, each word at
        # SS * 16 + SP, with SP wrapping at 64 KiB as in real mode.
        movzwl frame_ss, %esi
        shll $4, %esi
        movzwl frame_esp, %edi
        subw $2, %di
        movw frame_eflags, %ax
        movw %ax, %es:(%esi,%edi)
        subw $2, %di
        movw frame_cs, %ax
        movw %ax, %es:(%esi,%edi)
        subw $2, %di
        movw frame_eip, %ax
        movw %ax, %es:(%esi,%edi)
        movw %di, frame_esp
        # The handler from the real-mode vector table (at linear 0, unless
        # real mode had its IDTR elsewhere).
        movl real_idt_descriptor + 2, %ecx
        movzwl %es:(%ecx,%ebx,4), %eax
        movl %eax, frame_eip
        movzwl %es:2(%ecx,%ebx,4), %eax
        movl %eax, frame_cs
        andl $~(EFLAGS_IF | EFLAGS_TF | EFLAGS_AC), frame_eflags
        popal
        addl $4, %esp                         # the vector
        iretl

exception:
        cmpb $13, %bl
        jne fault
        # A #GP: the HLT that ends our own virtual-8086 code, a HLT of the
        # child's, or a fault.
        movw frame_cs, %si
        cmpw monitor_segment, %si
        jne 1f
        cmpl $v86_leave, frame_eip
        je leave_v86
1:      movzwl %si, %esi
        shll $4, %esi
        movzwl frame_eip, %edi
        cmpb $0xF4, %es:(%esi,%edi)           # HLT
        jne fault
        # HLT waits for the next interrupt; the code around it waits for a
        # change that an interrupt makes. Going on at once keeps that wait.
        incw frame_eip
        popal
        addl $8, %esp                         # the vector and error code
        iretl

fault:
        movb %bl, fault_vector
        movw frame_cs, %ax
        movw %ax, fault_cs
        movw frame_eip, %ax
        movw %ax, fault_ip
        cmpb $0, child_running
        je leave_v86
        # The child cannot go on: it ends through DOS, with the monitor's
        # code and a stack of its own, so that DOS frees it and returns
        # behind the EXEC call.
        movzwl monitor_segment, %eax
        movl %eax, frame_cs
        movl %eax, frame_ss
        movl %eax, frame_ds
        movl %eax, frame_es
        movl %eax, frame_fs
        movl %eax, frame_gs
        movl $end_child, frame_eip
        movl $fault_stack_top, frame_esp
        movl $V86_EFLAGS, frame_eflags
        popal
        addl $8, %esp
        iretl

# Back to real mode, the 386 way: into a 16-bit segment with a 64 KiB limit,
# segment registers loaded with real-mode-like descriptors, the real-mode
# vector table, PE cleared, and a far jump that loads CS anew.
leave_v86:
        ljmpl $CODE16, $to_real_mode
        .code16
to_real_mode:
        movw $DATA16, %ax
        movw %ax, %ds
        movw %ax, %es
        movw %ax, %fs
        movw %ax, %gs
        movw %ax, %ss
        lidtl real_idt_descriptor
        movl %cr0, %eax
        andb $0xFE, %al
        movl %eax, %cr0
        ljmpw *real_mode_entry

# The virtual-8086 part: 16-bit code, CS = DS = ES = SS = our segment.
v86_main:
        movb $1, child_running
1:      movw $0x4B00, %ax
        movw $program_name, %dx
        movw $exec_block, %bx
        movw %cs, exec_tail_segment
        movw %cs, exec_fcb1_segment
        movw %cs, exec_fcb2_segment
        int $0x21
        # Only CS:IP is sure to survive EXEC.
        movw %cs, %bx
        movw %bx, %ds
        movw %bx, %es
        movw %bx, %ss
        movl saved_esp, %esp
        jnc 2f
        cmpw $2, %ax                          # file not found
        jne 3f
        cmpb $0, try_exe
        je 3f
        movb $0, try_exe
        movw extension, %di
        movl $0x4558452E, (%di)               # ".EXE"
        jmp 1b
3:      movb $1, exec_failed
        movb %al, exec_error
        movw extension, %di                   # the name as it was given
        testw %di, %di
        jz 4f
        movb $0, (%di)
        jmp 4f
2:      movb $0x4D, %ah
        int $0x21
        movb %al, child_exit_code
4:      movb $0, child_running
v86_leave:
        hlt

# Where a faulting child goes on: DOS ends it.
end_child:
        movw $0x4C00 | FAULT_EXIT, %ax
        int $0x21

        .section .rodata
hex_digits:
        .ascii "0123456789ABCDEF"
# The names of the exceptions with an error code, from vector 8 on.
exception_names:
        .ascii "DF09TSNPSSGPPF0FMFAC"
usage_line:
        .ascii "usage: V86 PROGRAM [ARGUMENTS]\r\n"
usage_line_end:
no_memory_line:
        .ascii "v86: not enough memory\r\n"
no_memory_line_end:
protected_line:
        .ascii "v86: the CPU runs in protected or virtual-8086 mode already\r\n"
protected_line_end:
cannot_run:
        .ascii "v86: cannot run "
cannot_run_end:
dos_error:
        .ascii " (DOS error "
dos_error_end:
closing:
        .ascii ")\r\n"
closing_end:

        .data
fault_line:
        .ascii "v86: #"
fault_line_name:
        .ascii "GP at "
fault_line_cs:
        .ascii "0000:"
fault_line_ip:
        .ascii "0000\r\n"
fault_line_end:

# The descriptors; the bases of those in our segment are set at start-up.
# Limits of 64 KiB in bytes but for FLAT (4 GiB in 4 KiB units); D/B set
# for the 32-bit ones, so that the level-0 stack runs on ESP.
        .balign 8
gdt:
        .quad 0
        .word 0xFFFF, 0                       # CODE32: code, level 0
        .byte 0, 0x9A, 0x40, 0
        .word 0xFFFF, 0                       # DATA32: data, level 0
        .byte 0, 0x92, 0x40, 0
        .word 0xFFFF, 0                       # FLAT: data, base 0
        .byte 0, 0x92, 0xCF, 0
        .word TSS_LIMIT, 0                    # TSS: an available 386 TSS
        .byte 0, 0x89, 0x00, 0
        .word 0xFFFF, 0                       # CODE16: real-mode-like code
        .byte 0, 0x9A, 0x00, 0
        .word 0xFFFF, 0                       # DATA16: real-mode-like data
        .byte 0, 0x92, 0x00, 0
gdt_end:
gdt_descriptor:
        .word gdt_end - gdt - 1
        .long 0
idt_descriptor:
        .word 256 * 8 - 1
        .long 0
real_mode_entry:
        .word real_mode_return, 0

# The EXEC parameter block: our environment for the child, its command
# tail, as its first FCB our second one (which COMMAND.COM filled from the
# word behind the program's name) and an empty second one.
exec_block:
        .word 0
        .word child_tail
exec_tail_segment:
        .word 0
        .word 0x6C
exec_fcb1_segment:
        .word 0
        .word empty_fcb
exec_fcb2_segment:
        .word 0
empty_fcb:
        .byte 0
        .ascii "           "
        .byte 0, 0, 0, 0

        .bss
monitor_segment:
        .word 0
dos_break_vector:
        .word 0, 0
dos_critical_vector:
        .word 0, 0
real_idt_descriptor:
        .word 0
        .long 0
saved_esp:
        .long 0
extension:
        .word 0
try_exe:
        .byte 0
child_running:
        .byte 0
exec_failed:
        .byte 0
exec_error:
        .byte 0
child_exit_code:
        .byte 0
fault_vector:
        .byte 0
fault_cs:
        .word 0
fault_ip:
        .word 0
number:
        .space 4
program_name:
        .space 132
child_tail:
        .space 130
        .balign 8
idt:
        .space 256 * 8
        .balign 4
tss:
        .space TSS_LIMIT + 1
        .balign 16
        .space 512
ring0_stack_top:
        .space 512
fault_stack_top:

        .section .note.GNU-stack, "", @progbits
