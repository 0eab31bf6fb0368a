// SPDX-License-Identifier: GPL-3.0-or-later
// Clicks on the picture, for the screens that wait over it: a press of the
// left button over the screen, as the mouse driver counts them.
#pragma once

// Forgets the clicks so far: they were meant for what came before.
void forget_clicks();

// Whether the picture has been clicked since the last look.
bool picture_clicked();
