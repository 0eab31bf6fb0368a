// Placeholder until the parameter entry lands.
#include "screens/paramentry.h"

#include "platform/pc.h"

void inputscreen() { pc::clrscr(); }

double floatinput(int, int, int, double deflt) {
  while (pc::getch() != 13) {
  }
  return deflt;
}
