// Placeholder until the parameter report lands.
#include "screens/report.h"

#include "platform/pc.h"

void showparameters() { pc::getch(); }
