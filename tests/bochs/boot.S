# Boot sector of the test floppy.
#
# The BIOS reads the first sector of the floppy to 0000:7C00 and jumps
# there with the boot drive in DL. This sector reads the sectors behind it,
# as many as the word at offset 508 says, to 0800:0000 (linear 8000h) and
# upwards, one sector at a time, and starts what it read at 0800:0000 with
# that count in CX. The first of those sectors is the test system; the
# rest are its directory and its files, which so lie in memory from then on.
#
# A 1.44 MB floppy has 80 cylinders of 2 heads with 18 sectors a track. The
# sectors are numbered from 0 (the boot sector) in the order cylinder, head,
# sector, and int 13h/02h wants the cylinder in CH (low 8 bits) and CL
# (bits 6-7), the sector from 1 in CL (bits 0-5) and the head in DH.

        .code16
        .set load_segment, 0x0800
        .set sectors_per_track, 18
        .set heads, 2
        .set tries, 3

        .section .start, "ax"
        .globl _start
_start:
        # Run at 07C0:0000, so that the offsets of this sector are those of
        # its link at 0.
        ljmpw $0x07C0, $1f
1:      cli
        movw %cs, %ax
        movw %ax, %ds
        xorw %ax, %ax
        movw %ax, %ss
        movw $0x7C00, %sp
        sti
        cld
        movb %dl, boot_drive

        movw $load_segment, %ax
        movw %ax, %es
        movw $1, %si                    # the sector to read next
.Lnext:
        cmpw sector_count, %si
        ja .Lstart
        movb $tries, %bl
.Ltry:
        movw %si, %ax
        xorw %dx, %dx
        movw $sectors_per_track, %cx
        divw %cx                        # AX = track, DX = sector in it
        movb %dl, %cl
        incb %cl
        xorw %dx, %dx
        movw $heads, %di
        divw %di                        # AX = cylinder, DX = head
        movb %al, %ch
        shlb $6, %ah
        orb %ah, %cl
        movb %dl, %dh
        movb boot_drive, %dl
        pushw %bx
        xorw %bx, %bx
        movw $0x0201, %ax               # read one sector to ES:0000
        int $0x13
        popw %bx
        jnc .Lread
        # The drive may need its head recalibrated after an error.
        xorb %ah, %ah
        movb boot_drive, %dl
        int $0x13
        decb %bl
        jnz .Ltry
        movw $disk_error, %si
        jmp .Lfail
.Lread:
        movw %es, %ax
        addw $512 / 16, %ax
        movw %ax, %es
        incw %si
        jmp .Lnext

.Lstart:
        movw sector_count, %cx
        ljmpw $load_segment, $0

# Writes the text at DS:SI on the screen through the video BIOS and stops
# the emulator at the magic breakpoint (xchg bx, bx), which the test's
# debugger script answers by quitting.
.Lfail:
        lodsb
        testb %al, %al
        jz 2f
        movb $0x0E, %ah
        xorw %bx, %bx
        int $0x10
        jmp .Lfail
2:      xchgw %bx, %bx
3:      jmp 3b

disk_error:
        .asciz "boot: the floppy cannot be read"
boot_drive:
        .byte 0

        .org 508
# Sectors after this one to load, written by whoever assembles the image.
sector_count:
        .word 0
        .word 0xAA55                    # the BIOS boots only a sector with this

        .section .note.GNU-stack, "", @progbits
