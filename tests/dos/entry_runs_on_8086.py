#!/usr/bin/env python3
"""ZUDU.COM from its entry at offset 100h to the end of its processor check
must run as it is meant on an 8086: on an older processor than an 80386 that
code prints the refusal and ends. The check disassembles that range of the
image as 16-bit code and fails on any instruction an 8086 lacks: an
operand-size (66h) or address-size (67h) prefix, FS or GS, a 0Fh opcode
(movzx, movsx, long jumps, ...), and the 80186 and later one-byte opcodes
(pusha, popa, bound, push and imul with an immediate, ins, outs, shifts by an
immediate count, enter, leave).

    entry_runs_on_8086.py --com ZUDU.COM --elf zudu.elf [--objdump objdump] [--nm nm]
"""

import argparse
import re
import subprocess
import sys

ENTRY_SYMBOL = "_start"
END_SYMBOL = "processorChecked"

# Prefixes an 8086 has: ES, CS, SS and DS overrides, LOCK, REPNE, REP.
PREFIXES_8086 = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
NOT_8086 = {
    0x0F: "two-byte opcode (80286 and later)",
    0x60: "pusha", 0x61: "popa", 0x62: "bound", 0x63: "arpl",
    0x64: "FS prefix", 0x65: "GS prefix",
    0x66: "operand-size prefix", 0x67: "address-size prefix",
    0x68: "push immediate", 0x69: "imul immediate", 0x6A: "push immediate",
    0x6B: "imul immediate", 0x6C: "insb", 0x6D: "insw", 0x6E: "outsb", 0x6F: "outsw",
    0xC0: "shift by an immediate count", 0xC1: "shift by an immediate count",
    0xC8: "enter", 0xC9: "leave", 0xD6: "undefined opcode", 0xF1: "undefined opcode",
}
# Registers an 8086 lacks, as objdump writes them.
NOT_8086_REGISTERS = re.compile(r"%(e[a-d]x|e[sd]i|e[bs]p|[fg]s|cr\d|dr\d)\b")
LINE = re.compile(r"^\s*([0-9a-f]+):\s+((?:[0-9a-f]{2} )+)\s*(.*)$")


def symbol_addresses(nm, elf):
    out = subprocess.run([nm, elf], capture_output=True, text=True, check=True).stdout
    addresses = {}
    for row in out.splitlines():
        fields = row.split()
        if len(fields) == 3:
            addresses[fields[2]] = int(fields[0], 16)
    return addresses


def disassemble(objdump, com, start, stop):
    out = subprocess.run(
        [objdump, "-D", "-b", "binary", "-m", "i8086", "--adjust-vma=0x100", "--insn-width=16",
         "--start-address=%#x" % start, "--stop-address=%#x" % stop, com],
        capture_output=True, text=True, check=True).stdout
    instructions = []
    for row in out.splitlines():
        match = LINE.match(row)
        if match:
            address, code, text = match.groups()
            instructions.append((int(address, 16), bytes.fromhex(code.replace(" ", "")),
                                 text.strip()))
    return instructions


def faults(instructions, start, stop):
    found = []
    expected = start
    for address, code, text in instructions:
        where = "%04Xh %-20s %s" % (address, code.hex(" "), text)
        if address != expected:
            found.append("%s: does not follow the instruction before (at %04Xh)"
                         % (where, expected))
        expected = address + len(code)
        opcode = 0
        for byte in code:
            if byte not in PREFIXES_8086:
                opcode = byte
                break
        if opcode in NOT_8086:
            found.append("%s: %s" % (where, NOT_8086[opcode]))
        elif 0xD8 <= opcode <= 0xDF:
            found.append("%s: floating-point instruction" % where)
        elif NOT_8086_REGISTERS.search(text) or "(bad)" in text:
            found.append("%s: not 8086 code" % where)
    if expected != stop:
        found.append("the instructions end at %04Xh, the check at %04Xh" % (expected, stop))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--com", required=True)
    parser.add_argument("--elf", required=True)
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--nm", default="nm")
    args = parser.parse_args()
    addresses = symbol_addresses(args.nm, args.elf)
    start, stop = addresses[ENTRY_SYMBOL], addresses[END_SYMBOL]
    if start != 0x100 or stop <= start:
        print("%s at %04Xh, %s at %04Xh: the check must start the image"
              % (ENTRY_SYMBOL, start, END_SYMBOL, stop))
        return 1
    instructions = disassemble(args.objdump, args.com, start, stop)
    found = faults(instructions, start, stop)
    # The check itself: FLAGS through the stack, and the refusal's INT 21h.
    texts = [text for _, _, text in instructions]
    for needed in ("popf", "pushf", "int    $0x21"):
        if not any(text.startswith(needed) for text in texts):
            found.append("no %r between %04Xh and %04Xh" % (needed, start, stop))
    if found:
        print("not 8086 code between the entry and the end of the processor check:")
        print("\n".join(found))
        return 1
    print("%d instructions from %04Xh to %04Xh, all 8086 code" % (len(instructions), start, stop))
    return 0


if __name__ == "__main__":
    sys.exit(main())
