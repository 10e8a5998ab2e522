// The chess core's start-up: the tables that cannot be built during static
// initialisation. Every program that uses positions calls it once, before
// anything else of the core; the layers above have their own
// (initialise_search in search/startup.h, the engine's in uci/startup.h).
#pragma once

// Draws the hashing keys, then builds the `between` and `line` tables (which
// need the magic tables built during static initialisation).
void initialise_core();
