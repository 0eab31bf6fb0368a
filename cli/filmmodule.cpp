// SPDX-License-Identifier: GPL-3.0-or-later
// dlopen and dlsym, with the program's own place read from /proc/self/exe.
// VORTALIS_FILM_MODULE_DIR, set by the build, is the module's directory
// relative to the program's once installed.
#include "cli/filmmodule.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "cli/memory.h"
#include "record/quoting.h"

namespace {

// Finds the film module on disk, loads it and checks that it belongs to this very program before
// handing out its table of functions. film_module runs the search once and keeps the outcome,
// whether table or problem, for later calls. The module is not unloaded after success, so the
// table stays valid while the program runs.
constexpr char module_name[] = "vortalis-render-film.so";

std::string program_directory() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  // readlink writes no ending zero, so the length it returns bounds the text.
  const std::string program(path, size_t(length));
  return program.substr(0, program.rfind('/'));
}

Result<const FilmModule*> load(const std::string& path) {
  // RTLD_NOW makes a missing library function fail here, with a reason, rather than in the middle
  // of a film.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // Read at once, since a later call of the dl functions may replace the message.
    const std::string why = quoted(dlerror());
    return Problem{"cannot load the film module: " +
                   (memory_to_spare() ? why : "not enough memory (" + why + ")")};
  }
  const auto* table = static_cast<const FilmModule*>(dlsym(module, film_module_symbol));
  if (table == nullptr)
    return Problem{"cannot load the film module: " + quoted(path) + " has no " +
                   film_module_symbol};
  // Checked before any function of the table is called, as both sides must agree on the layout of
  // the settings they share.
  if (std::strcmp(table->version, VORTALIS_VERSION) != 0)
    return Problem{"cannot load the film module: " + quoted(path) + " is of vortalis-render " +
                   quoted(table->version) + ", not " VORTALIS_VERSION};
  return table;
}

Result<const FilmModule*> find() {
  const std::string here = program_directory();
  const std::string installed = here + "/" VORTALIS_FILM_MODULE_DIR;
  for (const std::string& directory : {here, installed}) {
    const std::string path = directory + "/" + module_name;
    // The first file that exists decides: if the one beside the program fails to load, its problem
    // is returned and the installed one is not tried.
    if (access(path.c_str(), F_OK) == 0) return load(path);
  }
  return Problem{std::string("MP4 and WebM films need the film module, ") + module_name +
                 ", which is neither in " + quoted(here) + " nor in " + quoted(installed) +
                 ": install it with vortalis-render"};
}

}  // namespace

Result<const FilmModule*> film_module() {
  static const Result<const FilmModule*> module = find();
  return module;
}
