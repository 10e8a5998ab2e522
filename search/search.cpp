// The reset of the search's game-long tables.
#include "search/search.h"

#include "search/history.h"

void clear_search_tables() { clear_history_tables(); }
