/* A DOS .COM program: one segment, loaded at offset 100h behind the PSP.
   The image holds code, constants and initialised data; behind it lie the
   zeroed static storage and the stack, all below 64 KiB so that SP and ESP
   agree. The heap starts right after the stack and runs to the end of the
   memory that DOS gives the program. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

StackSize = 16384;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Static constructors would need a caller; the program has none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  __image_end = .;

  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  .stack (NOLOAD) : ALIGN(16) {
    . += StackSize;
    __stack_top = .;
  }
  __heap_start = .;
  __program_paragraphs = (__heap_start + 15) >> 4;
  /* The PSP lies at offset 0 of the program's segment. */
  dos_psp = 0;

  /DISCARD/ : { *(.eh_frame .eh_frame_hdr .comment .note .note.*) }
}

ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run")
ASSERT(__stack_top < 0x10000, "image, static storage and stack exceed one segment")
