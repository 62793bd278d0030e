#!/usr/bin/env bash
# Builds the Debian package from an existing build folder, installs it, runs
# the installed zudu's help in a real terminal (tmux), removes the package and
# checks that nothing of it is left. Installs system-wide: CI runs it, as root.
set -euo pipefail
build=${1:?usage: check_deb.sh BUILD_DIR}
build=$(cd "$build" && pwd)

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zudu_*.deb)
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"

dpkg -i "$deb" >/dev/null
files=$(dpkg -L zudu | while read -r path; do [[ -f $path ]] && echo "$path"; done)
for wanted in /usr/bin/zudu /usr/share/man/man6/zudu.6 /usr/share/zudu/ZUDU.COM; do
  grep -qx "$wanted" <<<"$files" || { echo "the package lacks $wanted"; exit 1; }
done

# The help, from the installed place, in a terminal of its own.
socket="zudu-deb-$$"
status_file=$(mktemp)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -f "$status_file"' EXIT
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd /; /usr/bin/zudu /?; echo \$? > $status_file; sleep 30"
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
