#!/usr/bin/env bash
# The README's run command on a fresh copy of the source: in a terminal of
# its own (tmux), ./tools/run must configure without the tests, build zudu
# alone, and start it on a cleared screen under the one line that says how
# to leave; the exit code then ends it with status 0.
set -euo pipefail
source_dir=$(cd "${1:?usage: check_run.sh SOURCE_DIR}" && pwd)
work=$(mktemp -d)
socket="zudu-run-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work" -xf -

screen() { tmux -L "$socket" capture-pane -p -t 0; }
fail() {
  echo "$1; the screen:"
  screen
  exit 1
}
# Waits up to two minutes for a condition (a shell command), which a build
# on a loaded machine may need.
wait_for() {  # condition, what
  for _ in $(seq 2400); do
    eval "$1" && return
    sleep 0.05
  done
  fail "timed out waiting for $2"
}

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work' && env -u ZUDU_EXIT_CODE ZUDU_JOBS=4 ./tools/run; echo \$? > '$work/status'; sleep 120"
tty=$(tmux -L "$socket" display-message -p -t 0 '#{pane_tty}')
leave='To leave zudu, type #### and Enter; ZUDU_EXIT_CODE changes the exit code.'
wait_for '[[ $(screen | sed -n 2p) == *">" ]]' "the decoy's prompt"
rows=$(screen)
[[ $(sed -n 1p <<<"$rows") == "$leave" ]] || fail "the first row is not the line on leaving"
[[ -z $(sed -n '3,$p' <<<"$rows" | tr -d ' \n') ]] || fail "more than the line and the prompt on the screen"

[[ ! -e $work/build/tests && ! -e $work/build/dos/ZUDU.COM ]] || { echo "tools/run built more than zudu"; exit 1; }
grep -q '^ZUDU_BUILD_TESTS:BOOL=OFF' "$work/build/CMakeCache.txt" || { echo "tools/run configured the tests"; exit 1; }

# The exit code, once zudu sleeps in its wait for input (a key sent before
# would be discarded as typed ahead).
decoy_waits() {
  local pid
  pid=$(pgrep -o -t "${tty#/dev/}" -x zudu) && [[ $(cut -d' ' -f3 "/proc/$pid/stat") == S ]]
}
wait_for decoy_waits "zudu to wait for input"
tmux -L "$socket" send-keys -t 0 -l '####'
tmux -L "$socket" send-keys -t 0 Enter
wait_for '[[ -s $work/status ]]' "zudu's end"
[[ $(cat "$work/status") == 0 ]] || fail "./tools/run ended with status $(cat "$work/status")"
echo "tools/run built zudu alone, showed the line on leaving and the prompt, and ended on the exit code"
