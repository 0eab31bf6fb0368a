// SPDX-License-Identifier: GPL-3.0-or-later
// The film module, vortalis-render-film.so (cli/filmwriter.h): loaded the
// first time a film asks for it, from beside the program (the build tree)
// or from where it is installed, at the same place relative to the program.
#pragma once

#include "cli/filmwriter.h"
#include "record/result.h"

// The module, loaded once; the problem when it is missing, does not load
// or is of another version of the program.
Result<const FilmModule*> film_module();
