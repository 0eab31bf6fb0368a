# Placeholder: the ROM fonts are generated at build time.
set(generated_font_source "")
