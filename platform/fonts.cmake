# SPDX-License-Identifier: GPL-3.0-or-later
# The ROM fonts of the virtual PC, 8 x 16 and 8 x 8 in code page 437, are
# generated at build time from the VGA console fonts of Debian's
# console-setup-linux package (public domain) by platform/fonts/romfont.cpp.
# The first font listed that has a character gives its glyph. The 8 x 8 fonts
# lack five of the rarer signs and draw the Greek letters with stand-ins; the
# generator folds those from the 8 x 16 glyphs.

set(console_fonts_dir /usr/share/consolefonts CACHE PATH "Directory of the Linux console fonts")
set(rom_font_tall FullGreek-VGA16.psf.gz Uni2-VGA16.psf.gz)
set(rom_font_short FullGreek-VGA8.psf.gz Uni2-VGA8.psf.gz)

set(rom_font_tall_paths "")
set(rom_font_short_paths "")
foreach(kind tall short)
  foreach(name ${rom_font_${kind}})
    set(path ${console_fonts_dir}/${name})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR
        "The ROM fonts are built from the console font ${path}, which is missing.\n"
        "Install Debian's console-setup-linux package (scripts/setup does).")
    endif()
    list(APPEND rom_font_${kind}_paths ${path})
  endforeach()
endforeach()

if(CMAKE_CROSSCOMPILING)
  # The browser build: the generator runs here, so it is compiled by this
  # machine's own compiler, with its zlib.
  find_program(host_cxx NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(romfont_tool ${CMAKE_CURRENT_BINARY_DIR}/host/vortalis_romfont)
  add_custom_command(
    OUTPUT ${romfont_tool}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/host
    COMMAND ${host_cxx} -std=c++20 -O2 -I${CMAKE_CURRENT_LIST_DIR}/..
            ${CMAKE_CURRENT_LIST_DIR}/fonts/romfont.cpp -lz -o ${romfont_tool}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fonts/romfont.cpp
    COMMENT "Building the ROM font generator for this machine"
    VERBATIM)
else()
  find_package(ZLIB)
  if(NOT ZLIB_FOUND)
    message(FATAL_ERROR
      "The ROM font generator reads the gzip-compressed console fonts with zlib, which is missing.\n"
      "Install Debian's zlib1g-dev package (scripts/setup does).")
  endif()

  add_executable(vortalis_romfont ${CMAKE_CURRENT_LIST_DIR}/fonts/romfont.cpp)
  target_include_directories(vortalis_romfont PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(vortalis_romfont PRIVATE ZLIB::ZLIB)
  set(romfont_tool vortalis_romfont)
endif()

set(generated_font_source ${CMAKE_CURRENT_BINARY_DIR}/generated/rom_fonts.cpp)
add_custom_command(
  OUTPUT ${generated_font_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${romfont_tool} ${generated_font_source}
          --tall ${rom_font_tall_paths} --short ${rom_font_short_paths}
  DEPENDS ${romfont_tool} ${rom_font_tall_paths} ${rom_font_short_paths}
  COMMENT "Generating the ROM fonts from the console fonts"
  VERBATIM)
