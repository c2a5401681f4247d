/* A flat image that runs at offset 0 of its segment: the boot sector (at
   07C0:0000) and the test system (at 0800:0000). Static storage (zeros)
   and the stack (StackSize bytes, given by the link) are part of the
   image, and the image is padded to whole sectors: the floppy's directory
   follows in the next sector, where nothing of the system reaches. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0;
  .text : {
    KEEP(*(.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    . += StackSize;
    __stack_top = .;
    . = ALIGN(512);
  }
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  __image_end = .;

  /DISCARD/ : { *(.eh_frame .eh_frame_hdr .comment .note .note.*) }
}

ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run")
ASSERT(__image_end < 0x10000, "the image exceeds one segment")
