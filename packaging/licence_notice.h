// SPDX-License-Identifier: GPL-3.0-or-later
// What both programs print under their name and version for --version: the
// copyright and the licence, in the words GNU programs use for them.
#pragma once

inline constexpr char licence_notice[] =
    "Copyright (C) 2026 The VORTALIS developers\n"
    "Licence GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
