/* The memory map of ZUDU.COM: one 64 KiB segment shared with the program
   segment prefix, the image loaded at offset 100h, then .bss (zeroed by the
   start-up code, not stored in the file) and the stack. The start-up code
   cuts the memory block down to __memory_end. */

ENTRY(_start)

/* The deepest call chain (entry, start-up of the decoy, VER) takes about
   2.9 KiB of frames; BIOS, DOS and resident programs add their own on top. */
STACK_SIZE = 0x1800;
IMAGE_BUDGET = 10240;

SECTIONS
{
  . = 0x100;
  .text : {
    *(.text.start)
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  __image_end = .;

  /* Static constructors are never run: every global object must be
     constant-initialised. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  . = ALIGN(16);
  __stack_bottom = .;
  . = . + STACK_SIZE;
  __stack_top = .;
  __memory_end = .;

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

__bss_size = __bss_end - __bss_start;
__memory_paragraphs = (__memory_end + 15) / 16;

ASSERT(SIZEOF(.init_array) == 0, "a global object needs a static constructor, which is never run")
ASSERT(__stack_top - __stack_bottom >= 0x1000, "the stack is smaller than 4 KiB")
ASSERT(__stack_top <= 0xFFF0, "image, .bss and stack do not fit in one 64 KiB segment")
ASSERT(__image_end - 0x100 <= IMAGE_BUDGET, "ZUDU.COM is larger than its 10 KiB budget")
