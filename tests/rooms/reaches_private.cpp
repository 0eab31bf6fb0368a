// SPDX-License-Identifier: GPL-3.0-or-later
// Built only by the rooms_private tests, which expect it not to build: the
// virtual PC's public header is found, its private one is not.
#include "platform/pc.h"
#include "platform/private/core.h"

int main() { return pc::core::standard_attribute; }
