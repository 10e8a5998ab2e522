// The tuning build's options: the tunables' UCI spin options and the
// rebuild of the tables computed from them. A release build has no options
// for them and compiles nothing here.
#include "search/tunables.h"

#ifdef QUILLFEN_TUNE

#include <cctype>

#include "search/pruning.h"

void write_tunable_options(std::ostream& out) {
    for (const Tunable& t : TUNABLES)
        out << "option name " << t.name << " type spin default " << t.default_value << " min " << t.min
            << " max " << t.max << "\n";
}

bool set_tunable(const std::string& name, int64_t value) {
    for (const Tunable& t : TUNABLES) {
        std::string lower = t.name;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lower != name) continue;
        if (value < t.min || value > t.max) return true;
        *t.value = int(value);
        // Both are cheap to build (a few thousand cells): rebuild them
        // whatever changed.
        LMR_TABLE = make_lmr_table(LMR_BASE, LMR_DIVISOR);
        LATE_MOVE_LIMITS = make_late_move_limits(LMP_BASE);
        return true;
    }
    return false;
}

#endif
