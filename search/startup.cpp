/*
 * Fills the repetition tables, then sets the requested size before tt_allocate reads it.
 */
#include "search/startup.h"

#include "search/repetition.h"
#include "search/tt.h"

bool initialise_search(uint32_t hash_mib) {
    init_cuckoo();
    hash_size_mib = hash_mib;
    return tt_allocate();
}
