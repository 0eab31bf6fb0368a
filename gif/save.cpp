// Placeholder until the save command lands.
#include "gif/save.h"

int16_t saveflag = 0;

void getfile() {}
void save2gif() {}
