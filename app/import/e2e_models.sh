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
