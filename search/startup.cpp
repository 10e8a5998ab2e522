/*
 * Runs the start-up steps in dependency order; tt_allocate takes no size, so hash_size_mib is set
 * before it.
 */
#include "search/startup.h"

#include "core/startup.h"
#include "search/repetition.h"
#include "search/tt.h"

bool initialise_search(uint32_t hash_mib) {
    initialise_core();
    init_cuckoo();
    hash_size_mib = hash_mib;
    return tt_allocate();
}
