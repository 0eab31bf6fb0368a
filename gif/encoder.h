// The GIF87a encoder: the screen, with the DAC's colours, to `gifname`.
#pragma once

// Opens state.gifname and writes the header and colour table.
void creategif(int swidth, int sheight);
// Writes the image, closes the file, plays the tones and waits for a key.
void writeimage(int iwidth, int iheight);
