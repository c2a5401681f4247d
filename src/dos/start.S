# Start-up of the DOS program, its interrupt handlers and the memory
# routines that g++ calls.
#
# DOS loads a .COM file at offset 100h of one segment, right behind the
# program segment prefix (PSP), with CS = DS = ES = SS = that segment, and
# gives it all the memory of the largest free block. The word at PSP:0002
# is the segment just past that memory.
#
# g++ -m16 makes 32-bit code with operand- and address-size prefixes: every
# pointer is a 32-bit offset from the program's segment, and every one stays
# below 64 KiB, the limit that real mode and virtual-8086 mode check. What
# lies beyond the segment, the heap's blocks and the frame, the machine
# layer reaches through segments of their own (src/dos/include/pc/block.h). Nothing
# here or there needs a privileged instruction, so the program runs the
# same under a memory manager, where DOS runs in virtual-8086 mode.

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
        jae .Lenough_memory
        # Less memory than the image, its static storage and its stack need.
        # DOS's stack at the top of our memory is used for the report.
        movzwl %sp, %esp
        calll dos_no_memory             # never returns

.Lenough_memory:
        # Our own stack at the end of the image. The upper half of ESP stays
        # zero: the 32-bit code addresses its frame through ESP and EBP.
        movl $__stack_top, %esp

        # Zeroed static storage.
        movl $__bss_start, %edi
        movl $__bss_end, %ecx
        subl %edi, %ecx
        xorb %al, %al
        addr32 rep stosb

        calll dos_main                  # never returns
        .size _start, . - _start

        .text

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

# The memory routines that g++ calls for block moves and fills in the
# program's own segment. The string instructions take the address-size
# prefix, so that they step ESI, EDI and ECX, which g++ loads with 32-bit
# pointers and counts, instead of SI, DI and CX. ES = DS throughout.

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

        .data

        .globl dos_program_segment
        .globl dos_memory_top
dos_program_segment:
        .word 0
dos_memory_top:
        .word 0

        .section .note.GNU-stack, "", @progbits
