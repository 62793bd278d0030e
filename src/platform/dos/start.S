// Start-up code, the break handler, the interrupt helper and the memory
// routines of ZUDU.COM.
//
// DOS loads a .COM image at offset 100h of one segment that it shares with
// the program segment prefix, with CS = DS = ES = SS and the largest free
// memory block given to the program. The C++ code is compiled with -m16: it
// is 32-bit code with operand and address prefixes, so it is called with
// `calll`, returns with `retl`, takes its first three arguments in EAX, EDX
// and ECX (-mregparm=3) and needs the upper half of ESP to be zero.

        .code16

        .section .text.start, "ax", @progbits
        .globl  _start
_start:
        // INT 21h 4Ah: resize the memory block at ES to what the image, its
        // .bss and its stack need, so that the command interpreter started
        // for VER finds free memory. When the block is smaller than that, the
        // program cannot run: end at once, writing nothing. This runs on the
        // stack DOS set up at the top of the block, before anything is
        // written beyond the loaded image.
        movw    $__memory_paragraphs, %bx
        movb    $0x4a, %ah
        int     $0x21
        jc      .Lend_now

        movl    $__stack_top, %esp
        cld
        movw    $__bss_start, %di
        movw    $__bss_size, %cx
        xorw    %ax, %ax
        rep stosb

        calll   zuduMain
.Lend_now:
        // INT 21h 4Ch: terminate with return code 0.
        movw    $0x4c00, %ax
        int     $0x21

// INT 23h, the break handler. DOS calls it when it sees Ctrl-C or Ctrl-Break
// during a service call, on the caller's stack and with the caller's
// registers. On this program's own stack the break is the program's: end it
// (zuduBreak). On another stack it came while the interpreter run for VER
// was active, which inherited this vector: ignore it there (IRET lets DOS
// go on). Ending the program from there would need this program's stack,
// whose frames the VER call still has to return through.
        .section .text.breakEntry, "ax", @progbits
        .globl  breakEntry
breakEntry:
        pushw   %ax
        pushw   %bx
        movw    %cs, %ax
        movw    %ss, %bx
        cmpw    %ax, %bx
        popw    %bx
        popw    %ax
        jne     .Lnot_ours
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movzwl  %sp, %esp
        cld
        calll   zuduBreak
        movw    $0x4c00, %ax
        int     $0x21
.Lnot_ours:
        iret

// uint64_t int10h(uint32_t bxax, uint32_t dxcx), and int21h, int2Fh and
// int33h likewise, regparm(3): EAX = BX in the high half and AX in the low,
// EDX = DX and CX likewise. SI gets BX too (INT 21h 47h takes its buffer in
// DS:SI, and no other call here uses SI). They return the registers the
// handler gives back in the same packing, DX:CX:BX:AX, and its flags in
// interruptFlags.
//
// The handler is reached by PUSHF and a far call through its vector at
// 0000:number*4, which is what INT does, so one helper serves every
// interrupt; GS reads the vector, leaving FS to the C++ code's far
// pointers. A null vector (no handler installed, as for INT 2Fh on early
// DOS) is not called: the registers then come back unchanged.
//
// The stack is restored from CS-relative memory afterwards, because INT 21h
// 4B00h under DOS 2 returns with SS, SP and DS destroyed; DS and ES are set
// back to this segment for the same reason.
        .section .text.callInterrupt, "ax", @progbits
        .globl  int10h, int21h, int2Fh, int33h
int10h:
        movb    $0x10, %cl
        jmp     callInterrupt
int21h:
        movb    $0x21, %cl
        jmp     callInterrupt
int2Fh:
        movb    $0x2f, %cl
        jmp     callInterrupt
int33h:
        movb    $0x33, %cl
callInterrupt:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movzbw  %cl, %bx
        shlw    $2, %bx
        xorw    %cx, %cx
        movw    %cx, %gs
        movl    %gs:(%bx), %ebp
        movl    %eax, %ebx
        shrl    $16, %ebx
        movw    %bx, %si
        movw    %dx, %cx
        shrl    $16, %edx
        testl   %ebp, %ebp
        jz      .Lno_handler
        movl    %ebp, %cs:farVector
        movw    %sp, %cs:savedStack
        pushfw
        lcallw  *%cs:farVector
        movw    %cs, %bp
        movw    %bp, %ss
        movw    %cs:savedStack, %sp
        movw    %bp, %ds
        movw    %bp, %es
.Lno_handler:
        pushfw
        popw    interruptFlags
        shll    $16, %ebx
        movw    %ax, %bx
        movl    %ebx, %eax
        shll    $16, %edx
        movw    %cx, %dx
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

// The memory routines that clang calls even in freestanding code, with the
// regparm(3) convention: EAX, EDX, ECX for the first three arguments. All
// memory of this program is in its own segment, with ES = DS.
// memcpy is memmove: the overlap test costs a few bytes, a second copy
// loop more.
        .section .text.memmove, "ax", @progbits
        .globl  memcpy, memmove
memcpy:                                 // (dest, source, count) -> dest
memmove:                                // (dest, source, count) -> dest
        pushl   %esi
        pushl   %edi
        movl    %eax, %edi
        movl    %edx, %esi
        cmpw    %si, %di
        jbe     .Lforward
        // The destination overlaps the end of the source: copy backwards.
        addw    %cx, %si
        decw    %si
        addw    %cx, %di
        decw    %di
        std
        rep movsb
        cld
        jmp     .Lmoved
.Lforward:
        rep movsb
.Lmoved:
        popl    %edi
        popl    %esi
        retl

        .section .text.memset, "ax", @progbits
        .globl  memset
memset:                                 // (dest, byte, count) -> dest
        pushl   %edi
        pushl   %eax
        movl    %eax, %edi
        movb    %dl, %al
        rep stosb
        popl    %eax
        popl    %edi
        retl

        .section .text.memcmp, "ax", @progbits
        .globl  memcmp
memcmp:                                 // (a, b, count) -> <0, 0, >0
        pushl   %esi
        pushl   %edi
        movl    %eax, %esi
        movl    %edx, %edi
        xorl    %eax, %eax              // sets ZF, so a count of 0 is "equal"
        repe cmpsb
        je      .Lcompared
        movzbl  -1(%si), %eax
        movzbl  -1(%di), %edx
        subl    %edx, %eax
.Lcompared:
        popl    %edi
        popl    %esi
        retl

// Called only through a broken vtable; end quietly rather than run on.
        .section .text.__cxa_pure_virtual, "ax", @progbits
        .globl  __cxa_pure_virtual
__cxa_pure_virtual:
        movw    $0x4c00, %ax
        int     $0x21

        .section .bss.callInterrupt, "aw", @nobits
        .globl  interruptFlags
interruptFlags:
        .word   0
farVector:
        .long   0
savedStack:
        .word   0
