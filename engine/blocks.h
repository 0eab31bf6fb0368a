// SPDX-License-Identifier: GPL-3.0-or-later
// The blocks of a GIF file other than the image data (engine/lzw.h), one
// function a block, each written whole to a sink: the same bytes for the
// program's save and for vortalis-render.
#pragma once

#include <cstdint>
#include <string>

#include "engine/lzw.h"
#include "engine/palette.h"

namespace engine {

inline constexpr char gif87a[] = "GIF87a";
inline constexpr char gif89a[] = "GIF89a";

// Packed fields of the logical screen and image descriptors.
inline constexpr uint8_t global_color_table = 0xF7;  // present, 8-bit resolution, 256 entries
inline constexpr uint8_t no_local_color_table = 0;   // and not interlaced
inline constexpr uint8_t local_color_table = 0x87;   // present, not interlaced, 256 entries

// Header and logical screen descriptor, 13 bytes: the signature, the
// screen's size, the global colour table flags, background 0, no aspect.
void write_header(GifSink sink, const char* signature, int width, int height);

// A colour table of 256 entries from 6-bit red, green and blue, each
// shifted left by 2 as the DAC's values are read as 8-bit ones.
void write_color_table(GifSink sink, const uint8_t colors[palette_entries][3]);

// Image descriptor, 10 bytes: the image at (0, 0) over the whole screen.
void write_image_descriptor(GifSink sink, int width, int height, uint8_t flags);

// NETSCAPE2.0 application extension: the animation loops for ever.
void write_loop_extension(GifSink sink);

// Comment extension: `text` in sub-blocks of up to 255 bytes.
void write_comment(GifSink sink, const std::string& text);

// Graphic control extension: the next image shows for `delay_cs`
// hundredths of a second and stays under the one after it.
void write_graphic_control(GifSink sink, int delay_cs);

// Trailer, 1 byte.
void write_trailer(GifSink sink);

}  // namespace engine
