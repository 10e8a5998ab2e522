#include "uci/options.h"

#include <cctype>
#include <limits>

#include "core/position.h"
#include "nnue/accumulator.h"
#include "search/search.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "search/time_manager.h"
#include "search/tt.h"
#include "search/tunables.h"
#include "uci/startup.h"

int32_t move_overhead_ms = DEFAULT_MOVE_OVERHEAD_MS;
bool show_wdl = false;
int multipv_lines = 1;
bool ponder_enabled = false;
bool uci_chess960 = false;

namespace {

// Whether parse_option_integer finds digits in `text`: after leading white
// space and an optional sign.
bool starts_with_number(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// The text in lower case: option names and check values are compared
// without regard to case.
std::string lower_case(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

int64_t parse_option_integer(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulated as a negative number, whose range is one larger.
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (value < (lowest + digit) / 10) {
            value = lowest;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    return value == lowest ? std::numeric_limits<int64_t>::max() : -value;
}

void handle_ucinewgame() {
    // The position first, on this thread; the table and the histories are
    // cleared on the search threads, in parallel, while the command loop
    // reads on: the next command that touches them waits for the clear
    // (wait_for_finishing_search), and "isready" answers only after it.
    set_search_position(engine_state(), "startpos", uci_chess960);
    search_threads().start_new_game();
}

void handle_setoption(const std::string& line) {
    // "setoption name " is fifteen characters; whatever they are, the option
    // text starts after them.
    if (line.size() < 15) return;
    const std::string option = line.substr(15);
    const size_t value_at = option.find(" value ");
    const std::string name = lower_case(option.substr(0, value_at));

    if (name == "hash") {
        if (value_at == std::string::npos) return;
        // tt_resize ignores anything outside 1..1024 and the current size.
        tt_resize(parse_option_integer(option.substr(value_at + 7)));
    } else if (name == "clear hash") {
        tt_clear();
    } else if (name == "threads") {
        if (value_at == std::string::npos) return;
        // set_count ignores anything outside 1..MAX_SEARCH_THREADS.
        const int64_t count = parse_option_integer(option.substr(value_at + 7));
        if (count >= 1 && count <= MAX_SEARCH_THREADS) search_threads().set_count(int(count));
    } else if (name == "move overhead") {
        if (value_at == std::string::npos) return;
        // 0 is a valid value here, so a text that is no number, which reads
        // as 0, must not be taken for it.
        const std::string value = option.substr(value_at + 7);
        if (!starts_with_number(value)) return;
        const int64_t overhead = parse_option_integer(value);
        if (overhead >= 0 && overhead <= MAX_MOVE_OVERHEAD_MS) move_overhead_ms = int32_t(overhead);
    } else if (name == "uci_showwdl") {
        if (value_at == std::string::npos) return;
        // A check option's two values, in any case; anything else changes
        // nothing.
        const std::string value = lower_case(option.substr(value_at + 7));
        if (value == "true") show_wdl = true;
        if (value == "false") show_wdl = false;
    } else if (name == "ponder") {
        // The GUI's to use: the engine ponders when it is told to ("go
        // ponder") and names its ponder move in any case.
        if (value_at == std::string::npos) return;
        const std::string value = lower_case(option.substr(value_at + 7));
        if (value == "true" || value == "false") ponder_enabled = value == "true";
    } else if (name == "multipv") {
        if (value_at == std::string::npos) return;
        const int64_t lines = parse_option_integer(option.substr(value_at + 7));
        if (lines >= 1 && lines <= MAX_MULTIPV) multipv_lines = int(lines);
    } else if (name == "uci_chess960") {
        if (value_at == std::string::npos) return;
        // A check option's two values, in any case; anything else changes
        // nothing. The position in force stays as it was set.
        const std::string value = lower_case(option.substr(value_at + 7));
        if (value == "true") uci_chess960 = true;
        if (value == "false") uci_chess960 = false;
    }
#ifdef QUILLFEN_TUNE
    // The tuning build's options: a value that is no number changes nothing.
    else if (value_at != std::string::npos && starts_with_number(option.substr(value_at + 7))) {
        set_tunable(name, parse_option_integer(option.substr(value_at + 7)));
    }
#endif
}
