#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Why the GoogleTest tests of the last ctest run were skipped: ctest names a
# skipped test but not its reason, which the test wrote in its output as
# GoogleTest's "FILE:LINE: Skipped" followed by the GTEST_SKIP() message.
# ctest runs this after its tests (CTestCustom.cmake in the build directory),
# while the run's log is still LAST_TEST_LOG.tmp.
# Usage: skip_reasons.sh LAST_TEST_LOG
log=$1.tmp
[ -f "$log" ] || log=$1
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, "Test: ") + 6) }
  /: Skipped$/ {
    reason = ""
    getline reason
    if (reason == "" || reason ~ /^\[  SKIPPED \]/) reason = "(no reason given)"
    reasons = reasons "\t" name ": " reason "\n"
  }
  END { if (reasons != "") printf "Why they were skipped:\n%s", reasons }
' "$log"
exit 0
