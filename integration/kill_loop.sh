#!/usr/bin/env bash
# The long run of the host link's kill loop, beside the tests and not part of ctest: the application is
# killed inside its queue wait and inside a send, many times each, and rendered again every time; the client
# test program's own short run does a few. It prints what it counted and asserts no time.
# Usage: integration/kill_loop.sh build/integration/integration_client_tests [rounds per way, 200]
set -euo pipefail
tests=$1 rounds=${2:-200}
QUORVEL_LINK_KILL_ROUNDS=$rounds "$tests" --gtest_filter='Client.KilledApplicationsNeverFreezeTheHost' |
  grep -E '^(kills|\[  (PASSED|FAILED) )'
