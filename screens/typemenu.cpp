// Placeholder until the type menu lands.
#include "screens/typemenu.h"

#include "flow/program.h"
#include "flow/state.h"

int8_t whichnewton() {
  for (;;) {
    int key = pc::getch();
    if (key == 27) quitprogram();
    int number = static_cast<int8_t>(key - 96);
    if (number >= 1 && number <= 24) {
      state.colorflag = 1;
      state.invflag = 0;
      return static_cast<int8_t>(number);
    }
    beep();
  }
}
