// SPDX-License-Identifier: GPL-3.0-or-later
// ThreadSanitizer's suppressions, built into the window's program when it is
// built with -fsanitize=thread, so that every run of it finds them, whoever
// it runs as and wherever the tree lies: races that ThreadSanitizer sees
// inside libraries built without it, where it cannot see their own
// synchronisation. Mesa's software GL driver tears down its worker threads'
// mutexes and condition variables at exit.
extern "C" const char* __tsan_default_suppressions() { return "race:swrast_dri.so\n"; }
