// The graphics mode menu.
#pragma once

// Leaves the chosen mode in state.mode, or quits.
void selectmode();
