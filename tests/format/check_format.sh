#!/usr/bin/env bash
# Fails when a C++ file of the project differs from its .clang-format, and
# names the command that formats it. clang-format 14 only: other versions
# lay the same code out differently.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
formatter=$(command -v clang-format-14 || true)
if [[ -z "$formatter" ]]; then
  echo "clang-format-14 is not installed (Debian package clang-format-14)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench -name '*.cpp' -o -name '*.h')
drifted=()
for file in "${files[@]}"; do
  if ! "$formatter" --dry-run -Werror "$file" >/dev/null 2>&1; then
    drifted+=("$file")
  fi
done
if ((${#drifted[@]})); then
  echo "These files differ from .clang-format:" >&2
  printf '  %s\n' "${drifted[@]}" >&2
  echo "Format them with: clang-format-14 -i ${drifted[*]}" >&2
  exit 1
fi
echo "${#files[@]} C++ files match .clang-format"
