# SPDX-License-Identifier: GPL-3.0-or-later
# After each run ctest prints why each skipped test was skipped, which it
# leaves in the test's output otherwise (skip_reasons.sh).
file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake
  "set(CTEST_CUSTOM_POST_TEST \"sh ${CMAKE_CURRENT_LIST_DIR}/skip_reasons.sh "
  "${CMAKE_BINARY_DIR}/Testing/Temporary/LastTest.log\")\n")
