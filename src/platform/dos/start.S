// Start-up code (the processor check first), the break keys and the break
// handler, the interrupt helper and the memory routines of ZUDU.COM.
//
// DOS loads a .COM image at offset 100h of one segment that it shares with
// the program segment prefix, with CS = DS = ES = SS and the largest free
// memory block given to the program. The C++ code is compiled with -m16: it
// is 32-bit code with operand and address prefixes, so it is called with
// `calll`, returns with `retl`, takes its first three arguments in EAX, EDX
// and ECX (-mregparm=3) and needs the upper half of ESP to be zero.

        .code16

        .section .text.start, "ax", @progbits
        .globl  _start, processorChecked
_start:
        // The processor, in code that an 8086 runs as it is meant: on an
        // 8086 or 8088 bits 12-15 of FLAGS are always set; on an 80286 in
        // real mode they are always clear; an 80386 or later lets them be
        // changed (and in virtual 8086 mode shows IOPL in bits 12-13). The
        // rest of the program is 80386 code.
        pushfw
        popw    %cx                     // the flags as found
        movw    %cx, %ax
        andw    $0x0fff, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xf000, %ax
        cmpw    $0xf000, %ax
        je      .Lbefore_386
        movw    %cx, %ax
        orw     $0xf000, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        pushw   %cx
        popfw
        testw   $0xf000, %ax
        jnz     .Lprocessor_checked
.Lbefore_386:
        // INT 21h 40h: write CX bytes from DS:DX to handle BX, 2 = standard
        // error; then INT 21h 4Ch with errorlevel 2.
        movb    $0x40, %ah
        movw    $2, %bx
        movw    $(processorMessageEnd - processorMessage), %cx
        movw    $processorMessage, %dx
        int     $0x21
        movw    $0x4c02, %ax
        int     $0x21
.Lprocessor_checked:
processorChecked:
        // The memory block DOS gave must hold the image, its .bss and its
        // stack (PSP:02h is the segment just past the block); if it does
        // not, the program cannot run: end at once, writing nothing.
        movw    0x02, %ax
        movw    %cs, %bx
        subw    %bx, %ax
        cmpw    $__memory_paragraphs, %ax
        jb      .Lend_now

        // Onto the program's own stack before the block is cut: the stack
        // DOS set up lies at the top of the block, which may be in the part
        // given back.
        movl    $__stack_top, %esp
        cld
        movw    $__bss_start, %di
        movw    $__bss_size, %cx
        xorw    %ax, %ax
        rep stosb

        // The break keys as found: INT 21h 3300h, DOS's extended break
        // checking in DL; INT 21h 351Bh, the BIOS Ctrl-Break vector in ES:BX.
        // The checking goes off (3301h) before that second call, which DOS
        // would otherwise check for a break typed ahead.
        movw    $0x3300, %ax
        int     $0x21
        movb    %dl, foundBreakChecking
        movw    $0x3301, %ax
        xorb    %dl, %dl
        int     $0x21
        movw    $0x351b, %ax
        int     $0x21
        movw    %bx, foundBreakKeyVector
        movw    %es, foundBreakKeyVector + 2
        movw    %cs, %ax
        movw    %ax, %es
        calll   captureBreakKeys

        // INT 21h 4Ah: resize the memory block at ES to what the image, its
        // .bss and its stack need, so that the command interpreter started
        // for VER finds free memory.
        movw    $__memory_paragraphs, %bx
        movb    $0x4a, %ah
        int     $0x21
        jc      .Lgive_back

        calll   zuduMain
.Lgive_back:
        calll   releaseBreakKeys
.Lend_now:
        // INT 21h 4Ch: terminate with return code 0.
        movw    $0x4c00, %ax
        int     $0x21

        .section .rodata.processorMessage, "a", @progbits
processorMessage:
        .ascii  "ZUDU needs an 80386 or later\r\n"
processorMessageEnd:

// void captureBreakKeys(), void releaseBreakKeys(): while the decoy runs,
// no break key may end or stop it, on any DOS. DOS's extended break
// checking is off, so that DOS looks for Ctrl-C and Ctrl-Break only in the
// character functions 01h-05h and 08h-0Bh, of which the program calls none
// (with it on, some DOS kernels signal a break during any call, function
// 06h included). INT 1Bh, which
// the BIOS calls on Ctrl-Break, goes to breakKeyEntry rather than to DOS.
// releaseBreakKeys puts both back as they were found at start-up, for the
// interpreter run for VER and at every ending.
        .section .text.breakKeys, "ax", @progbits
        .globl  captureBreakKeys, releaseBreakKeys
captureBreakKeys:
        pushal
        movb    $0, breakKeysReleased
        // INT 21h 3301h: set the extended break checking to DL.
        movw    $0x3301, %ax
        xorb    %dl, %dl
        int     $0x21
        // INT 21h 251Bh: set the INT 1Bh vector to DS:DX.
        movw    $0x251b, %ax
        movw    $breakKeyEntry, %dx
        int     $0x21
        // A Ctrl-Break from before is forgotten too (see breakKeyEntry).
        movw    $0x40, %ax
        movw    %ax, %gs
        andb    $0x7f, %gs:0x71
        popal
        retl

// INT 1Bh while the decoy runs. The BIOS has emptied the keyboard buffer
// but for a 0000h key (which the editor drops) and set bit 7 of its break
// flag at 0040:0071h before calling it. Some DOS kernels take that flag for
// a pending break: with the extended break checking off they never clear
// it, and every later function 06h call returns 03h. Clear it here, and
// hand DOS nothing.
breakKeyEntry:
        pushw   %ds
        pushw   %ax
        movw    $0x40, %ax
        movw    %ax, %ds
        andb    $0x7f, 0x71
        popw    %ax
        popw    %ds
        iret

releaseBreakKeys:
        pushal
        movb    $1, breakKeysReleased
        pushw   %ds
        movw    $0x251b, %ax
        ldsw    foundBreakKeyVector, %dx
        int     $0x21
        popw    %ds
        movw    $0x3301, %ax
        movb    foundBreakChecking, %dl
        int     $0x21
        popal
        retl

// INT 23h, the break handler. DOS calls it when it sees Ctrl-C or Ctrl-Break
// during a service call, on the caller's stack and with the caller's
// registers. On this program's own stack, with the break keys taken over,
// the break is the program's: end it (zuduBreak). On another stack it came
// while the interpreter run for VER was active, which inherited this
// vector: ignore it there (IRET lets DOS go on). Ending the program from
// there would need this program's stack, whose frames the VER call still
// has to return through. With the break keys given back (while DOS starts
// that interpreter, and while the program ends) it is ignored too: DOS then
// checks for a break typed ahead, which must not end the decoy either.
        .section .text.breakEntry, "ax", @progbits
        .globl  breakEntry
breakEntry:
        cmpb    $0, %cs:breakKeysReleased
        jne     .Lnot_ours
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

// INT 24h, the critical error handler, while the program runs: AL = 3
// fails the DOS call that met the error (a removed disk, a write-protected
// one), which then returns with CF set, and nothing is asked on the screen.
        .section .text.criticalErrorEntry, "ax", @progbits
        .globl  criticalErrorEntry
criticalErrorEntry:
        movb    $3, %al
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
        jmp     .Lgive_back

        .section .bss.callInterrupt, "aw", @nobits
        .globl  interruptFlags
interruptFlags:
        .word   0
farVector:
        .long   0
savedStack:
        .word   0

        .section .bss.breakKeys, "aw", @nobits
// DOS's extended break checking (0 off, 1 on) and the INT 1Bh vector as
// found at start-up.
foundBreakChecking:
        .byte   0
foundBreakKeyVector:
        .long   0
// 1 while the break keys are given back.
breakKeysReleased:
        .byte   0
