#include "uci/startup.h"

void initialise_engine() {}
void set_start_position() {}
void release_engine() {}
