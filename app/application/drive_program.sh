# Helpers of the scripts that drive the real program through its windows on an X display (sourced, not run).

# A command that fails outside any condition ends the script (set -e); it says which, so that no such end is
# silent. Functions inherit the trap (set -E).
set -E
trap 'echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
  local tenths=$1; shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# True when the output of the command that follows stays the same over a second (read three times): a
# canvas or pane whose last wheel notches and repaints have arrived. The output is left in $still, and the
# caller acts on that: a new read can meet the screen in the middle of a repaint.
same_for_a_second() {
  local shown
  shown=$("$@") || return 1
  sleep 0.5
  [ "$shown" = "$("$@")" ] || return 1
  sleep 0.5
  [ "$shown" = "$("$@")" ] || return 1
  still=$shown
}
# The same, of an output that is not empty.
unchanged_for_a_second() { [ -n "$("$@")" ] && same_for_a_second "$@" && [ -n "$still" ]; }

# Runs the command that follows until it succeeds, for at most $1 seconds of wall time; false when the
# time ran out. Unlike wait_for, a command that itself takes long under load does not stretch the wait.
wait_seconds() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Answers the usage notice of a first start when it is up (the settings of a program that was killed keep
# no note of it, so it comes at every start): the notice is activated, and Return is pressed only when the
# focus is on it. A window that is already gone, or not yet mapped, is left to the next call: activating
# one waits in vain for it, some 15 s at every call while another window is active.
answer_usage_notice() {
  local notice
  notice=$(xdotool search --onlyvisible --name '^Quorvel RT Perfomance$' 2>/dev/null | head -n 1) || true
  [ -n "$notice" ] || return 0
  timeout 20 xdotool windowactivate --sync "$notice" 2>/dev/null || return 0
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$notice" ] && xdotool key Return 2>/dev/null
  return 0
}

# Answers the usage notice of a first start when it is up; true once the log ($1) shows the start-up finished.
answer_notice() {
  answer_usage_notice
  grep -q '^Resuming renderers...done$' "$1" 2>/dev/null
}

# Prints the named windows on the display, mapped or not, for a script that fails waiting on one.
print_windows() {
  local id
  for id in $(xdotool search --name . 2>/dev/null); do
    echo "window $id \"$(xdotool getwindowname "$id" 2>/dev/null)\" $(xwininfo -id "$id" 2>/dev/null |
      sed -n 's/^ *Map State: //p')" >&2
  done
  echo "focus $(xdotool getwindowfocus 2>/dev/null)" >&2
}

# Sets window to a window whose name matches the pattern $1; a search can come back empty while other
# windows come and go, so the id is taken from the search that found it.
find_window() {
  window=$(xdotool search --name "$1" 2>/dev/null | head -n 1) || true
  [ -n "$window" ]
}

# Prints the threads' stacks of a program ($1) that does not go on; the debugger has a minute, and is killed
# five seconds after it was asked to end.
print_stacks() {
  if command -v gdb >/dev/null; then
    timeout --kill-after=5 60 gdb -p "$1" -batch -ex "thread apply all bt 20" 2>/dev/null | grep -E '^(Thread|#)' >&2 || true
  fi
}

# True when the program's output (file $1) holds a toolkit warning; prints them.
toolkit_warnings() { grep -E -- '-(CRITICAL|WARNING) \*\*' "$1" >&2; }

# A temporary HOME for one run, named after $1, with TMPDIR inside it: the program's settings, log, crash
# report and temporary files land there, away from the user's. Sets home, log and crash_report. At exit the
# processes whose ids stand in the variables named by the other arguments are killed and the folder removed;
# a script that ends with a bad status first prints the program's output ($home/out.txt, its stderr) and
# keeps it and the crash report in the failures' folder (QUORVEL_TEST_PICTURES, else the GUI tests'
# QUORVEL_GUI_FAILURES, else the temporary folder), saying where. Shared-memory objects of a link are left
# alone: the tests check that the programs remove their own.
use_test_home() {
  kept_folder=${QUORVEL_TEST_PICTURES:-${QUORVEL_GUI_FAILURES:-${TMPDIR:-/tmp}}}
  home=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-$1-XXXXXX")
  shift
  test_home_processes="$*"
  base=
  trap remove_test_home EXIT
  mkdir -p "$home/tmp"
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    TMPDIR=$home/tmp
  unset QUORVELRT_USER_DIR QUORVELRT_COMMON_DIR
  log=$home/QuorvelRT/tmp/quorvelrt.log
  crash_report=$home/.cache/QuorvelRT/debuginfo.mdmp
}
remove_test_home() {
  local status=$? name
  for name in $test_home_processes; do
    [ -n "${!name:-}" ] && kill -9 "${!name}" 2>/dev/null || true
  done
  [ "$status" = 0 ] || keep_program_traces
  rm -rf "$home"
}
# What tells why the program ended: its output, printed (its end, where a sanitizer's or the crash hook's
# report stands) and kept whole, and its crash report, kept, both named after the test's home.
keep_program_traces() {
  local kept=$kept_folder/${home##*/}
  if [ -s "$home/out.txt" ]; then
    echo "-- the program's output ($(wc -l <"$home/out.txt") lines; the last 200):" >&2
    tail -n 200 "$home/out.txt" >&2
    mkdir -p "$kept_folder" && cp "$home/out.txt" "$kept-out.txt" && echo "-- its output is kept in $kept-out.txt" >&2
  fi
  if [ -f "$crash_report" ]; then
    mkdir -p "$kept_folder" && cp "$crash_report" "$kept-debuginfo.mdmp" &&
      echo "-- the program's crash report is kept in $kept-debuginfo.mdmp" >&2
  fi
  return 0
}

# Points the common folder's version file at the folder of the program $1, as its installation does, so
# that a plug-in finds and starts it.
use_common_folder() {
  mkdir -p "$home/common/Ostrand/QuorvelRT/Versions"
  export QUORVELRT_COMMON_DIR=$home/common
  printf '1.2.4\n%s\n' "$(dirname "$(readlink -f "$1")")" \
    > "$home/common/Ostrand/QuorvelRT/Versions/quorvelrt-linux64.ver"
}

# The top left corner on the screen of the main window's ($window) own area, below the window manager's
# title bar and inside its frame, as the X server has it (xdotool's geometry of a framed window counts the
# frame in twice). Sets wx wy.
find_client_corner() {
  local info
  info=$(xwininfo -id "$window" 2>/dev/null) || return 1
  wx=$(sed -n 's/^ *Absolute upper-left X: *\(-\?[0-9]*\)$/\1/p' <<<"$info")
  wy=$(sed -n 's/^ *Absolute upper-left Y: *\(-\?[0-9]*\)$/\1/p' <<<"$info")
  [ -n "$wx" ] && [ -n "$wy" ]
}

# The graph canvas of the main window ($window): of its child X windows of some size (OpenGL needs a
# window of its own), the lowest on the screen, as the graph view is docked at the bottom. Sets cx cy cw ch.
find_graph_canvas() {
  local line
  line=$(xwininfo -tree -id "$window" 2>/dev/null |
    sed -n 's/.*  \([0-9]\+\)x\([0-9]\+\)+-\?[0-9]\++-\?[0-9]\+  +\(-\?[0-9]\+\)+\(-\?[0-9]\+\)$/\1 \2 \3 \4/p' |
    awk '$1 >= 200 && $2 >= 100 { print $4 + $2, $0 }' | sort -n | tail -n 1) || true
  [ -n "$line" ] || return 1
  read -r _ cw ch cx cy <<<"$line"
}

# The middle of the render canvas of the main window ($window): of its child X windows of some size
# (OpenGL needs a window of its own), the largest, as the render view fills the middle of the window, once
# the graph canvas has one too (the render canvas gets its window when it is first shown). Sets rx ry, and
# the canvas's size and top-left corner on the screen in rw rh rx0 ry0.
find_render_canvas() {
  local lines
  lines=$(xwininfo -tree -id "$window" 2>/dev/null |
    sed -n 's/.*  \([0-9]\+\)x\([0-9]\+\)+-\?[0-9]\++-\?[0-9]\+  +\(-\?[0-9]\+\)+\(-\?[0-9]\+\)$/\1 \2 \3 \4/p' |
    awk '$1 >= 200 && $2 >= 100 { print $1 * $2, $0 }' | sort -n) || true
  [ "$(wc -l <<<"$lines")" -ge 2 ] || return 1
  read -r _ rw rh rx0 ry0 < <(tail -n 1 <<<"$lines")
  rx=$((rx0 + rw / 2)) ry=$((ry0 + rh / 2))
}

# A project's listing as dump_project prints it: $home/before.txt before the steps, $home/after.txt after one.
# What feeds the plug $2 of the node $1 before the steps.
feeding() { sed -n "s/^plug $1:$2 <- //p" "$home/before.txt"; }
# The nodes that the selection keys pick, by their connections before the steps: the instance, its mesh, its
# material and its own transform. Sets instance mesh material lower.
find_instance() {
  instance=$(awk '$1 == "kind" && $3 == "instance" { print $2 }' "$home/before.txt")
  mesh=$(feeding "$instance" geometry)
  material=$(feeding "$instance" material)
  lower=$(feeding "$instance" transform)
}
# The names of the nodes of a listing ($1), sorted.
node_names() { sed -n 's/^node \(.*\) [^ ]* [^ ]*$/\1/p' "$1" | sort; }
# The nodes that the step took away and those it added, sorted and joined by ";".
removed() { comm -23 <(node_names "$home/before.txt") <(node_names "$home/after.txt") | paste -sd ';'; }
added() { comm -13 <(node_names "$home/before.txt") <(node_names "$home/after.txt") | paste -sd ';'; }

# Closes the program's main window ($window) with Alt+F4, answering No to the save question when it comes;
# the program ($program_pid) ends well and its output ($home/out.txt) holds no toolkit warning, or the
# script's own fail says what went wrong.
close_without_saving() {
  local question=
  find_question() { question=$(xdotool search --name '^Quorvel RT$' 2>/dev/null | head -n 1) || true; [ -n "$question" ]; }
  xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
  if wait_for 30 find_question; then
    xdotool windowactivate --sync "$question" key --clearmodifiers alt+n
  fi
  wait_for 300 bash -c "! kill -0 $program_pid 2>/dev/null" || { kill -9 "$program_pid"; fail "the program did not end"; }
  wait "$program_pid" || fail "the program ended with $?"
  program_pid=
  ! toolkit_warnings "$home/out.txt" || fail "toolkit warnings"
}

# What the window manager made of the top-level window $1, on one line: its title (WM_NAME), the decorations
# it was asked for (_MOTIF_WM_HINTS: flags, functions, decorations), the width of its frame's sides (left,
# right, top, bottom: the top holds the title bar) and the actions it allows, each without its prefix and in
# lower case, as in
#   title="Quorvel RT - untitled" motif=0x3,0x3e,0x7e frame=1,1,20,5 actions=change_desktop,shade,close,...
frame_hints() {
  local props title motif frame actions
  props=$(xprop -id "$1" WM_NAME _MOTIF_WM_HINTS _NET_FRAME_EXTENTS _NET_WM_ALLOWED_ACTIONS 2>/dev/null) || return 1
  title=$(sed -n 's/^WM_NAME([A-Z_]*) = "\(.*\)"$/\1/p' <<<"$props")
  motif=$(sed -n 's/^_MOTIF_WM_HINTS([A-Z_]*) = \(0x[0-9a-f]*\), \(0x[0-9a-f]*\), \(0x[0-9a-f]*\).*/\1,\2,\3/p' <<<"$props")
  frame=$(sed -n 's/^_NET_FRAME_EXTENTS([A-Z_]*) = //p' <<<"$props" | tr -d ' ')
  actions=$(sed -n 's/^_NET_WM_ALLOWED_ACTIONS([A-Z_]*) = //p' <<<"$props" |
    sed 's/_NET_WM_ACTION_//g; s/_OB_WM_ACTION_//g; s/ //g' | tr 'A-Z' 'a-z')
  echo "title=\"$title\" motif=${motif:-none} frame=${frame:-none} actions=$actions"
}

# True when the hints that frame_hints printed ($1) show a title bar over a frame on every side, and the
# actions $2 (a list separated by commas) allowed and $3 not.
frame_shows() {
  local frame allowed action
  frame=$(sed -n 's/.* frame=\([0-9]*,[0-9]*,[0-9]*,[0-9]*\) .*/\1/p' <<<"$1")
  [ -n "$frame" ] || return 1
  IFS=, read -r left right top bottom <<<"$frame"
  [ "$left" -gt 0 ] && [ "$right" -gt 0 ] && [ "$bottom" -gt 0 ] && [ "$top" -gt "$bottom" ] || return 1
  allowed=,$(sed -n 's/.* actions=//p' <<<"$1"),
  for action in ${2//,/ }; do [[ $allowed == *,$action,* ]] || return 1; done
  for action in ${3//,/ }; do [[ $allowed != *,$action,* ]] || return 1; done
}

# True when the decorations that the window asked for in the hints that frame_hints printed ($1) hold
# those named in $2 and none of those in $3 (lists separated by commas of border, resize, title, menu,
# minimize, maximize). A window whose hints name no decorations asked for all of them.
asks_decorations() {
  local flags word name bit
  read -r flags word < <(sed -n 's/.* motif=\(0x[0-9a-f]*\),0x[0-9a-f]*,\(0x[0-9a-f]*\) .*/\1 \2/p' <<<"$1") || true
  # the decorations word counts only with its flag; its first bit stands for all
  [ -n "$word" ] && (( flags & 0x2 )) || word=0x1
  (( word & 0x1 )) && word=0x7e
  declare -A bits=([border]=0x2 [resize]=0x4 [title]=0x8 [menu]=0x10 [minimize]=0x20 [maximize]=0x40)
  for name in ${2//,/ }; do bit=${bits[$name]}; (( word & bit )) || return 1; done
  for name in ${3//,/ }; do bit=${bits[$name]}; (( word & bit )) && return 1; done
  return 0
}

# Clicks the close button on the title bar that the window manager gives the window $1: of the small square
# windows of its frame that lie in the title bar, the one furthest to the right (openbox's title bar holds
# the icon, the title, then iconify, maximise and close). False when the frame has no such button.
click_close_button() {
  local frame line
  frame=$(xwininfo -children -id "$1" 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$frame" ] || return 1
  local top
  top=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = [0-9]*, [0-9]*, \([0-9]*\), [0-9]*$/\1/p')
  [ -n "$top" ] && [ "$top" -gt 0 ] || return 1
  eval "$(xwininfo -id "$frame" | sed -n 's/^ *Absolute upper-left X: *\(-\?[0-9]*\)/fx=\1/p; s/^ *Absolute upper-left Y: *\(-\?[0-9]*\)/fy=\1/p')"
  # each window of the frame's tree as "width height x y" on the screen
  line=$(xwininfo -tree -id "$frame" 2>/dev/null |
    sed -n 's/.*  \([0-9]\+\)x\([0-9]\+\)+-\?[0-9]\++-\?[0-9]\+  +\(-\?[0-9]\+\)+\(-\?[0-9]\+\)$/\1 \2 \3 \4/p' |
    awk -v top="$((fy + top))" -v fy="$fy" '$1 == $2 && $1 >= 6 && $4 >= fy && $4 + $2 <= top { print $3, $0 }' |
    sort -n | tail -n 1) || true
  [ -n "$line" ] || return 1
  local size x y
  read -r _ size _ x y <<<"$line"
  xdotool mousemove $((x + size / 2)) $((y + size / 2)) click 1
}
