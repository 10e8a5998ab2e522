/*
 * Fills the chess core's run-time tables.
 */
#include "core/startup.h"

#include "core/attacks.h"
#include "core/zobrist.h"

// Calling it again redraws identical keys.
void initialise_core() {
    init_zobrist();
    init_between_and_line();
}
