# Models of the import scripts (sourced, not run).

# Writes an OBJ cube of 2 units around the origin to $1; with $2 and $3, its faces use material $3 of the
# material library $2.
write_cube_obj() {
  {
    [ $# -ge 3 ] && echo "mtllib $2"
    echo "o cube"
    printf 'v %s\n' "-1 -1 -1" "1 -1 -1" "1 1 -1" "-1 1 -1" "-1 -1 1" "1 -1 1" "1 1 1" "-1 1 1"
    [ $# -ge 3 ] && echo "usemtl $3"
    printf 'f %s\n' "1 4 3 2" "5 6 7 8" "1 2 6 5" "2 3 7 6" "3 4 8 7" "4 1 5 8"
  } >"$1"
}

# Clicks the OK button of the units dialog (window $1) where the dialog stands, without raising it first:
# a dialog behind another window takes no click. OK sits centred, 48 pixels above the dialog's lower edge.
# The window under the pointer is read again before the click, which is made only when that is the
# dialog's (its frame's): a dialog that went while the pointer moved leaves the main window under it.
click_units_ok() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)" || return 1
  [ -n "${WIDTH:-}" ] || return 1
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 48)) 2>/dev/null || return 1
  WINDOW=
  eval "$(xdotool getmouselocation --shell 2>/dev/null)" || return 1
  [ -n "$WINDOW" ] || return 1
  [ "$WINDOW" = "$1" ] || xwininfo -tree -id "$WINDOW" 2>/dev/null | grep -q "^ *$(printf '0x%x' "$1") " || return 1
  xdotool click 1
}
