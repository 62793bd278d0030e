#!/usr/bin/env bash
# Builds the Debian package (tools/package), lints it with lintian --pedantic
# (no error and no warning may remain) and checks the hardening of its
# program. With --install it also installs the package, runs the installed
# zudu's help in a real terminal (tmux), removes the package and checks that
# nothing of it is left: that installs system-wide, so CI runs it as root.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
install=no
[[ ${1:-} == --install ]] && install=yes

deb=$("$top/tools/package")
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"

status=0
report=$(lintian --pedantic --display-info --fail-on error,warning "$deb" 2>&1) || status=$?
grep -v 'running with root privileges' <<<"$report" || true
[[ $status -eq 0 ]] || { echo "lintian found errors or warnings"; exit 1; }
echo "lintian --pedantic: no error, no warning"

# Debian's hardening: relocations bound at start (BIND_NOW) and the
# fortified variants of the C library's calls.
extracted=$(mktemp -d)
trap 'rm -rf "$extracted"' EXIT
dpkg-deb -x "$deb" "$extracted"
program=$extracted/usr/games/zudu
# Read whole before grep looks: grep -q stops at the first match, and with
# pipefail a readelf still writing would then fail the pipe.
dynamic=$(readelf -d "$program")
symbols=$(readelf --dyn-syms -W "$program")
grep -q 'BIND_NOW' <<<"$dynamic" || { echo "the program is not linked with -z now"; exit 1; }
grep -q '__[a-z]*_chk@' <<<"$symbols" || { echo "the program calls no fortified function"; exit 1; }
echo "hardened: bound at start, fortified calls"

# One version, and the manual page naming the places the package installs to.
version=$(dpkg-deb -f "$deb" Version)
head=$(zcat "$extracted/usr/share/doc/zudu/changelog.gz" | head -n 1)
[[ $head == "zudu ($version) "* ]] || { echo "the changelog's newest entry is not $version: $head"; exit 1; }
manual=$(zcat "$extracted/usr/share/man/man6/zudu.6.gz")
grep -q "^\.TH ZUDU 6 [0-9-]* \"ZUDU $version\"" <<<"$manual" || { echo "the manual page is not of $version"; exit 1; }
for path in /usr/games/zudu /usr/share/zudu/ZUDU.COM; do
  grep -qxF ".I $path" <<<"$manual" || { echo "the manual page does not name $path"; exit 1; }
done
echo "version $version in the package, its changelog and its manual page, which names /usr/games"

[[ $install == yes ]] || exit 0

dpkg -i "$deb" >/dev/null
files=$(dpkg -L zudu | while read -r path; do [[ -f $path ]] && echo "$path"; done)
for wanted in /usr/games/zudu /usr/share/man/man6/zudu.6.gz /usr/share/zudu/ZUDU.COM \
  /usr/share/doc/zudu/copyright /usr/share/doc/zudu/changelog.gz \
  "/usr/share/doc/zudu/examples/getty@tty1.service.d/zudu.conf"; do
  grep -qx "$wanted" <<<"$files" || { echo "the package lacks $wanted"; exit 1; }
done

# The help, from the installed place, in a terminal of its own.
socket="zudu-deb-$$"
status_file=$(mktemp)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -f "$status_file"; rm -rf "$extracted"' EXIT
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd /; /usr/games/zudu /?; echo \$? > $status_file; sleep 30"
for _ in $(seq 100); do
  [[ -s $status_file ]] && break
  sleep 0.1
done
screen=$(tmux -L "$socket" capture-pane -p)
grep -q "ZUDU.COM v1.1" <<<"$screen" || { echo "no help screen:"; echo "$screen"; exit 1; }
[[ $(cat "$status_file") == 0 ]] || { echo "zudu /? ended with status $(cat "$status_file")"; exit 1; }
echo "installed zudu /? showed the help and ended with status 0"

dpkg -r zudu >/dev/null
left=$(while read -r path; do [[ -e $path ]] && echo "$path"; done <<<"$files" || true)
[[ -z $left ]] || { echo "left behind after removal:"; echo "$left"; exit 1; }
[[ ! -e /usr/share/zudu ]] || { echo "left behind: /usr/share/zudu"; exit 1; }
echo "removed without leftovers"
