#!/usr/bin/env bash
# The example drop-in that puts the decoy before tty1's login prompt, as
# systemd reads it: systemd-analyze verify of getty@tty1.service with the
# drop-in beside Debian's getty@.service must find nothing to say, and the
# settings the decoy's safety rests on must be there.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
drop_in="$top/packaging/systemd/getty@tty1.service.d/zudu.conf"
units=$(mktemp -d)
trap 'rm -rf "$units"' EXIT
mkdir "$units/getty@tty1.service.d"
cp "$drop_in" "$units/getty@tty1.service.d/"

# The trailing colon keeps the system's own unit directories after ours.
report=$(SYSTEMD_UNIT_PATH="$units:" systemd-analyze verify --man=no getty@tty1.service 2>&1) || {
  echo "systemd-analyze verify failed:"; echo "$report"; exit 1; }
[[ -z $report ]] || { echo "systemd-analyze verify says:"; echo "$report"; exit 1; }
echo "systemd-analyze verify getty@tty1.service with the drop-in: nothing to say"

settings=$(grep -v '^#' "$drop_in")
want() {
  grep -qE "$1" <<<"$settings" || { echo "the drop-in lacks $2"; exit 1; }
}
want '^TimeoutStartSec=infinity$' "no start timeout"
want '^EnvironmentFile=-/' "the exit code from a file"
want '^ExecStartPre=-/usr/bin/setpriv --reuid=[a-z]+ .*/usr/games/zudu$' \
  "zudu run by an unprivileged user, its failure ignored"
! grep -q 'ZUDU_EXIT_CODE' <<<"$settings" || { echo "the drop-in names the exit code itself"; exit 1; }
! grep -qE '^ExecStart(Pre)?=[^-]' <<<"$settings" || { echo "a command whose failure stops the login prompt"; exit 1; }
grep -q 'reuid=root\|reuid=0 ' <<<"$settings" && { echo "zudu runs as root"; exit 1; }
echo "no start timeout, the exit code from a file, zudu unprivileged and never in the way of the login prompt"
