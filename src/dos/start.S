# Start-up of the DOS program, its interrupt handlers and the memory
# routines that g++ calls.
#
# DOS loads a .COM file at offset 100h of one segment, right behind the
# program segment prefix (PSP), with CS = DS = ES = SS = that segment, and
# gives it all the memory of the largest free block. The word at PSP:0002
# is the segment just past that memory.
#
# g++ -m16 makes 32-bit code with operand- and address-size prefixes: every
# pointer is a 32-bit offset from the program's segment. Real mode checks
# every offset against the 64 KiB limit that the segment registers keep in
# their hidden part, so the start-up puts the CPU in "unreal" mode: a brief
# switch to protected mode loads descriptors with a 4 GiB limit into DS, ES,
# FS, GS and SS, and the switch back to real mode keeps those limits while
# the registers get their real-mode values again. A pointer then reaches
# any linear address above the program (the linear address minus 16 times
# the program's segment), conventional memory and the frame at A0000h
# included. Loading a segment register in real mode only changes its base,
# so DOS and the BIOS can load them as they like; what loses the limits is a
# switch to protected mode and back, which a disk cache may make through
# the BIOS, and after which dos_enter_unreal is called again.
#
# Under a memory manager DOS runs in virtual-8086 mode, where the CPU offers
# no way to change segment limits: the program then says so and ends with
# exit code 67 before it touches anything.

        .code16

        .section .start, "ax"
        .globl _start
        .type _start, @function
_start:
        cld
        movw %cs, %ax
        movw 0x0002, %bx                # PSP: the segment past our memory
        movw %bx, dos_memory_top
        movw %ax, dos_program_segment
        subw %ax, %bx
        cmpw $__program_paragraphs, %bx
        jb .Lno_memory

        # Our own stack at the end of the image. The upper half of ESP stays
        # zero: the 32-bit code addresses its frame through ESP and EBP.
        movl $__stack_top, %esp

        # Zeroed static storage.
        movl $__bss_start, %edi
        movl $__bss_end, %ecx
        subl %edi, %ecx
        xorb %al, %al
        addr32 rep stosb

        # PE set in the machine status word: virtual-8086 mode.
        smsw %ax
        testb $1, %al
        jnz .Lvirtual8086

        movzwl dos_program_segment, %eax
        shll $4, %eax
        addl $gdt, %eax
        movl %eax, gdt_descriptor + 2
        calll dos_enter_unreal
        calll dos_main                  # never returns

        # Less memory than the image, its static storage and its stack need.
        # DOS's stack at the top of our memory is used for the report.
.Lno_memory:
        movzwl %sp, %esp
        calll dos_no_memory             # never returns

.Lvirtual8086:
        movw $0x4000, %ax               # write to standard output
        movw $1, %bx
        movw $virtual8086_message_end - virtual8086_message, %cx
        movw $virtual8086_message, %dx
        int $0x21
        movw $0x4C43, %ax               # end with exit code 67
        int $0x21
        .size _start, . - _start

        .text

# void dos_enter_unreal(void): 4 GiB limits for DS, ES, FS, GS and SS.
# Keeps every register but EAX, ECX and EDX, which the caller gives up.
        .globl dos_enter_unreal
dos_enter_unreal:
        pushfl
        cli
        pushw %ds
        pushw %es
        pushw %fs
        pushw %gs
        movw %ss, %cx
        lgdtl %cs:gdt_descriptor
        movl %cr0, %eax
        orb $1, %al
        movl %eax, %cr0
        jmp 1f                          # flush the prefetched real-mode code
1:      movw $flat_data_selector, %dx
        movw %dx, %ds
        movw %dx, %es
        movw %dx, %fs
        movw %dx, %gs
        movw %dx, %ss                   # no stack access until SS is back
        andb $0xFE, %al
        movl %eax, %cr0
        jmp 2f
2:      movw %cx, %ss
        popw %gs
        popw %fs
        popw %es
        popw %ds
        popfl
        retl

# Interrupt 23h, console break: DOS calls it from a console call that found
# a Ctrl-C or Ctrl-Break, with our stack and registers as they were at that
# call. The program ends with exit code 255; the handler never returns.
        .globl dos_break_handler
dos_break_handler:
        movw %cs, %ax
        movw %ax, %ds
        movw %ax, %es
        cld
        movzwl %sp, %esp
        calll dos_break

# Interrupt 24h, critical error: AL = 3 tells DOS to fail the call that met
# the error, without asking the user, so the caller sees an error code.
        .globl dos_critical_error_handler
dos_critical_error_handler:
        movb $3, %al
        iret

# The memory routines that g++ calls for block moves and fills. The string
# instructions take the address-size prefix, so that they step ESI, EDI and
# ECX instead of SI, DI and CX and reach beyond 64 KiB. ES = DS throughout.

# void* memcpy(void* dest, const void* src, size_t n)
        .globl memcpy
memcpy:
        pushl %edi
        pushl %esi
        movl 12(%esp), %edi
        movl 16(%esp), %esi
        movl 20(%esp), %ecx
        movl %edi, %eax
        addr32 rep movsb
        popl %esi
        popl %edi
        retl

# void* memmove(void* dest, const void* src, size_t n)
        .globl memmove
memmove:
        pushl %edi
        pushl %esi
        movl 12(%esp), %edi
        movl 16(%esp), %esi
        movl 20(%esp), %ecx
        movl %edi, %eax
        cmpl %esi, %edi
        jbe 1f
        # dest above src: copy from the end so the overlap is read first.
        leal -1(%esi,%ecx), %esi
        leal -1(%edi,%ecx), %edi
        std
        addr32 rep movsb
        cld
        jmp 2f
1:      addr32 rep movsb
2:      popl %esi
        popl %edi
        retl

# void* memset(void* dest, int value, size_t n)
        .globl memset
memset:
        pushl %edi
        movl 8(%esp), %edi
        movb 12(%esp), %al
        movl 16(%esp), %ecx
        addr32 rep stosb
        movl 8(%esp), %eax
        popl %edi
        retl

        .section .rodata
virtual8086_message:
        .ascii "picshow: the CPU runs in virtual-8086 mode (a memory manager such as EMM386 "
        .ascii "is loaded); picshow needs real mode.\r\n"
virtual8086_message_end:

        .data

# One descriptor besides the null one: data, read and write, base 0, limit
# FFFFFh in 4 KiB units (4 GiB), 16-bit (B = 0, so that as SS it keeps the
# stack on SP).
        .set flat_data_selector, 8
        .balign 8
gdt:
        .quad 0
        .word 0xFFFF, 0x0000
        .byte 0x00, 0x92, 0x8F, 0x00
gdt_descriptor:
        .word 15                        # limit: two descriptors
        .long 0                         # linear base, set at start-up

        .globl dos_program_segment
        .globl dos_memory_top
dos_program_segment:
        .word 0
dos_memory_top:
        .word 0

        .section .note.GNU-stack, "", @progbits
