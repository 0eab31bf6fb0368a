# The ROM fonts, generated at build time (placeholder: blank glyphs).
set(generated_font_source ${CMAKE_BINARY_DIR}/generated/rom_fonts.cpp)
file(WRITE ${generated_font_source}.in
"#include \"platform/machine.h\"\nnamespace pc {\nconst uint8_t font_8x16[256 * 16] = {};\nconst uint8_t font_8x8[256 * 8] = {};\n}\n")
configure_file(${generated_font_source}.in ${generated_font_source} COPYONLY)
