# SPDX-License-Identifier: GPL-3.0-or-later
# Sanitized builds, for the test runs: VORTALIS_SANITIZE names the
# sanitizers, as -fsanitize takes them (address,undefined or thread), and
# they go into every target, the build-time font tool included. Undefined
# behaviour stops the program at its first report instead of going on, and
# -O1 -g keeps the reports' stacks readable at a bearable speed. GCC's
# tracking of variable locations costs minutes on the renderers' flattened
# lane loops and adds nothing to a report's stack, so it is left out.
set(VORTALIS_SANITIZE "" CACHE STRING "Sanitizers for every target: address,undefined or thread (empty: none)")

if(VORTALIS_SANITIZE)
  add_compile_options(-fsanitize=${VORTALIS_SANITIZE} -fno-omit-frame-pointer -O1 -g)
  add_link_options(-fsanitize=${VORTALIS_SANITIZE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fno-var-tracking)
  endif()
  if(VORTALIS_SANITIZE MATCHES "undefined")
    # A double converted to an int that cannot hold it is undefined too, but
    # GCC leaves that check out of "undefined".
    add_compile_options(-fsanitize=float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow)
    add_link_options(-fsanitize=float-cast-overflow)
  endif()
endif()
