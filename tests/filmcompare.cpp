// SPDX-License-Identifier: GPL-3.0-or-later
// Whether two films show the same frames: every frame of each decoded
// through FFmpeg's libraries (tests/film_reader.h) and compared as RGB. For
// the tests of films that schedulers make in parts.
// Usage: filmcompare FILM WHOLE-FILM; exit 0 when they show the same frames.
#include <cstdio>
#include <set>

#include "film_reader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: filmcompare FILM WHOLE-FILM\n");
    return 2;
  }
  std::set<int> every;
  for (int frame = 0; frame < 100000; ++frame) every.insert(frame);
  const FilmFile film = read_film(argv[1], every), whole = read_film(argv[2], every);
  for (const FilmFile* read : {&film, &whole})
    if (!read->read) {
      std::printf("%s cannot be read as a film\n", read == &film ? argv[1] : argv[2]);
      return 1;
    }
  if (film.frames != whole.frames) {
    std::printf("%s has %d frames, %s %d\n", argv[1], film.frames, argv[2], whole.frames);
    return 1;
  }
  for (size_t frame = 0; frame < film.rgb.size(); ++frame)
    if (film.rgb[frame] != whole.rgb[frame]) {
      std::printf("frame %zu differs\n", frame);
      return 1;
    }
  std::printf("%d frames, each the whole film's\n", film.frames);
  return 0;
}
