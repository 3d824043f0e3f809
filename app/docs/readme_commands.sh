#!/usr/bin/env bash
# Runs the commands that README.md shows, as a reader would, one after the other in one temporary HOME (so
# that a file one command makes is there for the next). A command is a line of a ```sh block; the two
# set-up commands at the top are CI's own and only checked to come first. Paths that start with build/,
# build-fuzz/ or build-tsan/ are taken to the tree under test and to a fuzz or ThreadSanitizer tree inside it.
#
# A command that starts the program (quorvelrt, or a fake host through show_in_fake_host.sh) runs until its
# window is closed: the test answers the first start's usage notice and the Units dialog as a reader would,
# waits for the program's start-up and, when the command gives it something to render, for its render
# (QUORVELRT_TEST_FRAME), then closes the window through the window manager, answering what comes up
# until the program has ended and asking again for a close that a box kept from the window. Every command
# must end with status 0 within its time limit. Renders run on the test's own processors.
#
# Usage: run_under_xvfb.sh --window-manager -- readme_commands.sh README.md source-dir build-dir \
#          "section" "known section|known section|..."
# runs the commands under the heading "## section"; fails when a command other than the two set-up commands
# stands under a heading that is not known (that no test runs), so that no command of the file goes untested.
set -euo pipefail

readme=$1 source_dir=$2 build_dir=$3 section=$4 known=$5
source "$source_dir/app/application/drive_program.sh"
program_pid=
use_test_home readme program_pid
# each command runs in a process group of its own, which a failure ends whole
stop_command() { [ -n "$program_pid" ] && kill -- -"$program_pid" 2>/dev/null; program_pid=; }
fail() { echo "readme commands: $*" >&2; stop_command; exit 1; }
setup_commands=("bash scripts/setup.sh" "bash scripts/test.sh")
seconds_per_command=600
# a plug-in that started the program waits as long for its first answer, which a loaded machine delays
export QUORVELRT_LINK_START_SECONDS=$seconds_per_command

# "heading<TAB>command" for every command line, in the file's order; a line ending in \ goes on on the next.
extract() {
  awk '
    /^## / { heading = substr($0, 4); next }
    /^```(sh|bash)[[:space:]]*$/ { inside = 1; next }
    /^```/ { inside = 0; next }
    inside && /^[[:space:]]*(#|$)/ { next }
    inside {
      line = $0
      if (line ~ /\\$/) { pending = pending substr(line, 1, length(line) - 1); next }
      print heading "\t" pending line
      pending = ""
    }' "$1"
}
mapfile -t rows < <(extract "$readme")
[ "${#rows[@]}" -ge 2 ] || fail "README.md shows no commands"
for i in 0 1; do
  [ "${rows[$i]#*$'\t'}" = "${setup_commands[$i]}" ] ||
    fail "command $((i + 1)) of README.md is \"${rows[$i]#*$'\t'}\", not \"${setup_commands[$i]}\""
done
echo "not run here, as CI runs them itself: ${setup_commands[0]}; ${setup_commands[1]}"

commands=()
for row in "${rows[@]:2}"; do
  heading=${row%%$'\t'*} command=${row#*$'\t'}
  case "|$known|" in *"|$heading|"*) ;; *) fail "\"$command\" stands under \"$heading\", which no test runs" ;; esac
  [ "$heading" = "$section" ] && commands+=("$command")
done
[ "${#commands[@]}" -gt 0 ] || fail "no commands under \"## $section\""

# The command as it runs here: build/, build-fuzz/ and build-tsan/ at the start of a word name the trees under
# test.
in_trees() {
  sed -E -e "s#(^|[[:space:]=])build-fuzz(/|[[:space:]]|\$)#\\1$build_dir/readme-fuzz\\2#g" \
         -e "s#(^|[[:space:]=])build-tsan(/|[[:space:]]|\$)#\\1$build_dir/readme-tsan\\2#g" \
         -e "s#(^|[[:space:]=])build(/|[[:space:]]|\$)#\\1$build_dir\\2#g" <<<"$1"
}
starts_program() { [[ $1 =~ (^|/)quorvelrt([[:space:]]|$) || $1 =~ show_in_fake_host\.sh ]]; }
# a program given a project or a model, or started by a host, has something to render
renders() { [[ $1 =~ (^|/)quorvelrt[[:space:]]+[^[:space:]] || $1 =~ show_in_fake_host\.sh ]]; }

# Answers the dialogs a reader answers: the usage notice (OK) and the Units dialog (its default unit). A
# message box of the program's (an error, a warning) is noted in $unexpected, which ends every wait.
unexpected=$home/unexpected
answer_dialogs() {
  local box name
  answer_usage_notice
  box=$(xdotool search --onlyvisible --name '^Units$' 2>/dev/null | head -n 1) || true
  [ -n "$box" ] && timeout 20 xdotool windowactivate --sync "$box" key Escape 2>/dev/null
  for name in Message 'Import Failed' Error 'Error!' Warning; do
    xdotool search --name "^$name\$" >/dev/null 2>&1 && echo "$name" >"$unexpected"
  done
  return 0
}
ended() { ! kill -0 "$1" 2>/dev/null; }
started() { answer_dialogs; [ -f "$unexpected" ] || grep -q '^Resuming renderers...done$' "$log" 2>/dev/null || renders "$command"; }
rendered() { answer_dialogs; [ -f "$unexpected" ] || [ -s "$QUORVELRT_TEST_FRAME" ]; }
the_window() { answer_dialogs; [ -f "$unexpected" ] || find_window '^Quorvel RT - '; }
no_message() { [ ! -f "$unexpected" ] || { show; fail "the program shows a box \"$(cat "$unexpected")\""; }; }
# Asks the main window ($window) to close with Alt+F4, which the window manager gives to the active
# window: pressed only when the window is the active one as read just before, else left to the next call.
close_pressed=
ask_close() {
  close_pressed=
  timeout 20 xdotool windowactivate --sync "$window" 2>/dev/null || return 0
  [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$window" ] || return 0
  xdotool key --clearmodifiers alt+F4 2>/dev/null && close_pressed=1
  return 0
}
# True once the command ($1) has ended. Meanwhile, when it started the program, the boxes that come are
# answered as a reader answers them: the save question of a project with changes with No, and the usage
# notice of a first start, which a loaded window manager may show only after the render; a box of the
# program's ends the wait. A close that came while the notice was up, which keeps the window from closing,
# is asked again once it is answered, as is one that found another window active.
closing() {
  local question
  ended "$1" && return 0
  [ -n "$window" ] || return 1
  if [ -n "$(xdotool search --onlyvisible --name '^Quorvel RT Perfomance$' 2>/dev/null | head -n 1)" ]; then
    close_pressed=
    answer_usage_notice
    return 1
  fi
  answer_dialogs
  [ -f "$unexpected" ] && return 0
  question=$(xdotool search --onlyvisible --name '^Quorvel RT$' 2>/dev/null | head -n 1) || true
  if [ -n "$question" ]; then
    timeout 20 xdotool windowactivate --sync "$question" key --clearmodifiers alt+n 2>/dev/null
  elif [ -z "$close_pressed" ]; then
    ask_close
  fi
  ended "$1"
}

number=0
for command in "${commands[@]}"; do
  number=$((number + 1))
  run=$(in_trees "$command")
  echo "== $command"
  [ "$run" = "$command" ] || echo "   (as $run)"
  export QUORVELRT_TEST_FRAME=$home/frame-$number.pfm
  rm -f "$log"
  out=$home/command-$number.txt
  begin=$SECONDS
  (cd "$source_dir" && exec setsid bash -c "$run") >"$out" 2>&1 &
  program_pid=$!
  show() { tail -n 40 "$out" >&2; [ -f "$log" ] && { echo "-- program log:" >&2; cat "$log" >&2; }; }
  window=
  if starts_program "$command"; then
    wait_for $((seconds_per_command * 10)) the_window || { show; print_stacks "$program_pid"; fail "no main window"; }
    no_message
    wait_for $((seconds_per_command * 10)) started || { show; fail "the program did not finish its start"; }
    no_message
    if renders "$command"; then
      wait_for $((seconds_per_command * 10)) rendered || { show; fail "the program rendered nothing"; }
      no_message
    fi
    ask_close
  fi
  wait_for $((seconds_per_command * 10)) closing "$program_pid" || { show; fail "\"$command\" did not end in time"; }
  no_message
  status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" = 0 ] || { show; fail "\"$command\" ended with status $status"; }
  echo "   ok, $((SECONDS - begin)) s"
done
echo "readme commands: the ${#commands[@]} commands under \"$section\" ran"
