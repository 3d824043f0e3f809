# Helpers of the scripts that drive the real program through its windows on an X display (sourced, not run).

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
  local tenths=$1; shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Answers the usage notice of a first start when it is up; true once the log ($1) shows the start-up finished.
answer_notice() {
  local notice
  notice=$(xdotool search --name '^Quorvel RT Perfomance$' 2>/dev/null | head -n 1) || true
  [ -n "$notice" ] && xdotool windowactivate --sync "$notice" key Return 2>/dev/null
  grep -q '^Resuming renderers...done$' "$1" 2>/dev/null
}

# Sets window to a window whose name matches the pattern $1; a search can come back empty while other
# windows come and go, so the id is taken from the search that found it.
find_window() {
  window=$(xdotool search --name "$1" 2>/dev/null | head -n 1) || true
  [ -n "$window" ]
}

# Prints the threads' stacks of a program ($1) that does not go on.
print_stacks() {
  if command -v gdb >/dev/null; then
    timeout 60 gdb -p "$1" -batch -ex "thread apply all bt 20" 2>/dev/null | grep -E '^(Thread|#)' >&2 || true
  fi
}

# True when the program's output (file $1) holds a toolkit warning; prints them.
toolkit_warnings() { grep -E -- '-(CRITICAL|WARNING) \*\*' "$1" >&2; }
