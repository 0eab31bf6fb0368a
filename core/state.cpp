#include "core/state.h"

ProgramState state;
