#!/usr/bin/env bash
# The size of ZUDU.COM against its 10 KiB budget, and roughly where the bytes
# go. Builds it first.
#   bench/dos_size.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" --target zudu_com >/dev/null
llvm-nm --size-sort -S -C "$build/src/platform/dos/zudu.elf" |
  python3 -c '
import sys
size, budget = int(sys.argv[1]), 10240
print("ZUDU.COM  %d bytes  %.1f%% of the %d-byte budget  (%d to spare)"
      % (size, 100.0 * size / budget, budget, budget - size))
parts = {}
for line in sys.stdin:
    fields = line.split(None, 3)
    if len(fields) < 4 or fields[2] in "aA":
        continue
    name = fields[3]
    part = ("DOS platform" if "zudu::dos::" in name or name.startswith("zudu")
            and not name.startswith("zudu::") else
            "shell core" if name.startswith("zudu::") else "other named")
    parts[part] = parts.get(part, 0) + int(fields[1], 16)
parts["strings, start-up code, helpers"] = size - sum(parts.values())
for part, bytes_ in sorted(parts.items()):
    print("  %-34s %5d bytes" % (part, bytes_))
' "$(stat -c %s "$build/dos/ZUDU.COM")"
