// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437 as Unicode, for front-ends that show the text screen.
#include "platform/machine.h"
#include "platform/private/cp437_table.h"

namespace pc {

char32_t cp437_to_unicode(uint8_t code) { return core::cp437_unicode[code]; }

}  // namespace pc
