#!/usr/bin/env bash
# The size of the web page (build/web) against its 40 KiB budget, and what
# Asyncify costs: the module as built, beside the same module optimised
# without Asyncify. Builds it first.
#   bench/web_size.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" --target zudu_web >/dev/null
web=$build/web
without=$(mktemp --suffix=.wasm)
trap 'rm -f "$without"' EXIT
wasm-opt -Oz "$build/src/platform/web/zudu-linked.wasm" -o "$without"
python3 - "$web" "$without" <<'PY'
import os
import sys
web, without = sys.argv[1], sys.argv[2]
budget = 40 * 1024
files = {name: os.path.getsize(os.path.join(web, name)) for name in ("index.html", "zudu.js", "zudu.wasm")}
total = sum(files.values())
print("the page  %d bytes  %.1f%% of the %d-byte budget  (%d to spare)"
      % (total, 100.0 * total / budget, budget, budget - total))
for name, size in files.items():
    print("  %-10s %6d bytes" % (name, size))
plain = os.path.getsize(without)
print("zudu.wasm without Asyncify  %d bytes: Asyncify adds %d (%.0f%%)"
      % (plain, files["zudu.wasm"] - plain, 100.0 * (files["zudu.wasm"] - plain) / plain))
PY
