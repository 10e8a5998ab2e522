#include "uci/genfens.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/position.h"
#include "search/random_start.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "uci/options.h"
#include "uci/startup.h"

namespace {

// Also the ceiling for move numbers read from a book line or FEN, so adding two of them stays far
// inside 64 bits.
constexpr uint64_t MAX_COUNT = 1'000'000'000;
constexpr int MAX_RANDOM_PLIES = 1000;
constexpr int MAX_BALANCE = 32767;  // scores are 16-bit centipawns in the data

struct GenfensRequest {
    uint64_t count = 0;
    uint64_t seed = 0;
    std::string book = "None";
    StartRules rules;
    // Tells an explicit "random-plies 0" from an absent word; only the absent word lets the
    // default for the plain start position apply.
    bool plies_given = false;
};

// The whole word as a decimal number in [0, max]; false otherwise.
bool read_number(const std::string& word, uint64_t max, uint64_t& value) {
    // from_chars takes no leading space or plus sign, and no minus for an unsigned type. The end
    // check refuses trailing text such as "12x". A number above max is already stored in value
    // when false is returned, so callers must use value only on true.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size() && value <= max;
}

// Reads the words after "genfens"; returns "" or why it cannot.
std::string parse(std::istringstream& words, GenfensRequest& request) {
    std::string word;
    if (!(words >> word)) return "the count is missing (genfens N seed S book <None|FILE>)";
    if (!read_number(word, MAX_COUNT, request.count) || request.count == 0)
        return "the count must be a number from 1 to " + std::to_string(MAX_COUNT) + ", not '" + word + "'";
    // Word and value pairs may come in any order, and a repeated word keeps its last value. Values
    // end at white space, so a book path cannot contain a space.
    while (words >> word) {
        // Checked before the value is read, so that a stray last word is reported as unknown and
        // not as lacking a value.
        if (word != "seed" && word != "book" && word != "random-plies" && word != "balance" &&
            word != "balance-nodes")
            return "unknown word '" + word + "' (known: seed, book, random-plies, balance, balance-nodes)";
        std::string value;
        if (!(words >> value)) return "'" + word + "' needs a value";
        uint64_t number = 0;
        if (word == "seed") {
            if (!read_number(value, std::numeric_limits<uint64_t>::max(), request.seed))
                return "the seed must be a whole number from 0 to 2^64 - 1, not '" + value + "'";
        } else if (word == "book") {
            request.book = value;
        } else if (word == "random-plies") {
            if (!read_number(value, MAX_RANDOM_PLIES, number))
                return "random-plies must be a number from 0 to " + std::to_string(MAX_RANDOM_PLIES) +
                       ", not '" + value + "'";
            request.rules.random_plies = int(number);
            request.plies_given = true;
        } else if (word == "balance") {
            if (!read_number(value, MAX_BALANCE, number))
                return "balance must be a number of centipawns from 0 to " + std::to_string(MAX_BALANCE) +
                       ", not '" + value + "'";
            request.rules.balance_limit = int(number);
        } else {  // balance-nodes
            if (!read_number(value, std::numeric_limits<uint32_t>::max(), number))
                return "balance-nodes must be a number from 0 to " +
                       std::to_string(std::numeric_limits<uint32_t>::max()) + ", not '" + value + "'";
            request.rules.balance_nodes = uint32_t(number);
        }
    }
    return "";
}

// "None" (OpenBench's word), in any case.
bool is_none(std::string book) {
    for (char& c : book) c = char(std::tolower(static_cast<unsigned char>(c)));
    return book == "none";
}

// The reply to a line or a book that gives no starts. A match runner takes
// every line that begins "info string genfens " as a start: OpenBench's
// worker stores the rest of the line as its next opening, fails at once on
// one that is no FEN, and passes over every other line, waiting 15 s for a
// start that never comes. So the reason begins like a start, and nothing
// follows it.
void reply_error(const std::string& why) { std::cout << "info string genfens error: " << why << std::endl; }

}  // namespace

void genfens_command(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    words >> word;  // "genfens"
    GenfensRequest request;
    if (const std::string problem = parse(words, request); !problem.empty()) return reply_error(problem);

    std::vector<std::string> openings;
    if (is_none(request.book)) {
        openings = start_position_book();
        if (!request.plies_given) request.rules.random_plies = RANDOM_PLIES_FROM_START;
    } else {
        OpeningBook book = load_openings(request.book);
        if (!book.error.empty()) return reply_error(book.error);
        openings = std::move(book.lines);
    }

    const uint32_t hash_mib = hash_size_mib;
    tt_resize(SELFPLAY_HASH_MIB);
    std::mt19937_64 rng(stream_seed(request.seed, 0));
    SearchState& state = engine_state();
    try {
        for (uint64_t i = 0; i < request.count; ++i) {
            draw_random_start(state, openings, request.rules, rng);
            // Flushed one by one: a match runner waits for each line. The
            // move number goes on from the book line's.
            std::cout << "info string genfens " << position_to_fen(state.position) << std::endl;
        }
    } catch (const std::runtime_error& e) {
        reply_error(e.what());
    }
    // The draws leave their table and position behind: start afresh.
    tt_resize(hash_mib);
    handle_ucinewgame();
}
