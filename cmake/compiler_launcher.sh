#!/bin/sh
# Runs a compile through ccache, except a precompiled header's. The header CMake generates includes ours by
# absolute path, so ccache's record of such a compile names the header files of the tree that made it: a
# checkout at another path (another worktree, a fresh clone) whose own files differ could be handed a
# precompiled header of the other tree's files, and its units would then include every header twice.
for arg in "$@"; do
  case "$arg" in
    *.gch) exec "$@" ;;
  esac
done
# the sloppiness lets ccache keep compilations that read a precompiled header
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime exec "$CCACHE_PROGRAM_PATH" "$@"
