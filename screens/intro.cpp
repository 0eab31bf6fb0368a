// Placeholder until the intro lands.
#include "screens/intro.h"

void intro() {}
