# BEYOND.COM: reads one byte at offset 10000h of DS and ends with exit
# code 0. In real mode and in virtual-8086 mode a segment reaches 64 KiB,
# so a CPU that checks limits raises a general-protection fault at the
# read instead. The tests run it to see that such a fault is caught.
# It uses no address of its own, so it runs at any offset: linked at 0,
# started at 100h.

        .code16
        .section .start, "ax"
        .globl _start
_start:
        movl $0x10000, %esi
        addr32 movb (%esi), %al         # at 100h + 6
        movw $0x4C00, %ax
        int $0x21

        .section .note.GNU-stack, "", @progbits
