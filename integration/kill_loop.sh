#!/usr/bin/env bash
# The long run of the host link's kill loops, beside the tests and not part of ctest: the application is
# killed inside its queue wait and inside a send, many times each, and rendered again every time; a host is
# killed with its client as often, and the next client removes what it left in /dev/shm. The client test
# program's own short run does a few of each. It prints what it counted and asserts no time.
# Usage: integration/kill_loop.sh build/integration/integration_client_tests [rounds per way, 200]
set -euo pipefail
tests=$1 rounds=${2:-200}
QUORVEL_LINK_KILL_ROUNDS=$rounds "$tests" --gtest_filter='Client.KilledApplicationsNeverFreezeTheHost:ClientStart.KilledHostsLeaveNothingBehind' |
  grep -E '^(kills|hosts killed|\[  (PASSED|FAILED) )'
