#!/bin/sh
# check_zip.sh CPACK_CONFIG OUTPUT_DIR SOURCE_DIR: cpack makes the ZIP of
# the Windows build, which holds zudu.exe, the README and (when the source
# has one) the licence, in one folder, and the program is stripped and
# needs no DLL beyond Windows' own.
set -eu
config=$1
output=$2
source=$3
rm -rf "$output"
cpack --config "$config" -B "$output" >/dev/null
set -- "$output"/zudu-*-windows-x64.zip
[ -f "$1" ] || { echo "no ZIP in $output"; exit 1; }
python3 -m zipfile -l "$1" >"$output/contents"
expected="zudu.exe README.md"
[ -f "$source/LICENSE" ] && expected="$expected LICENSE"
for name in $expected; do
  grep -q "^zudu-[0-9.]*-windows-x64/$name " "$output/contents" || {
    echo "$name is not in the ZIP:"
    cat "$output/contents"
    exit 1
  }
done
python3 -m zipfile -e "$1" "$output/unpacked"
zip=$1
set -- "$output"/unpacked/*/zudu.exe
if x86_64-w64-mingw32-objdump -h "$1" | grep -q debug_info; then
  echo "zudu.exe in the ZIP keeps its debugging information"
  exit 1
fi
# Linked statically: no DLL of the compiler's runtime (libstdc++, libgcc,
# winpthread) is needed, only Windows' own.
dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')
for dll in $dlls; do
  case $(echo "$dll" | tr 'A-Z' 'a-z') in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll) ;;
    *)
      echo "zudu.exe needs $dll"
      exit 1
      ;;
  esac
done
echo "$(basename "$zip"): zudu.exe of $(wc -c <"$1") bytes, needing $dlls"
