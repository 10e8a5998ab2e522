#include "uci/command_loop.h"

#include <iostream>
#include <string_view>

#include "search/iterative_deepening.h"
#include "search/time_manager.h"
#include "search/tunables.h"
#include "uci/diagnostics.h"
#include "uci/genfens.h"
#include "uci/go_command.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/position_command.h"

void normalize_command_line(std::string& line) {
    // Collapse every run of spaces to its first space (only ' ' counts as
    // white space here; a tab is an ordinary character).
    size_t out = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ' && out > 0 && line[out - 1] == ' ') continue;
        line[out++] = line[i];
    }
    line.resize(out);
    if (!line.empty() && line.front() == ' ') line.erase(0, 1);
    if (!line.empty() && line.back() == ' ') line.pop_back();
}

namespace {

void reply_uci() {
    std::cout << "id name Quillfen\n"
                 "id author tarnwick\n"
                 "\n"
                 "option name Hash type spin default 256 min 1 max 1024\n"
                 "option name Clear Hash type button\n"
                 "option name Threads type spin default 1 min 1 max 256\n"
                 "option name Move Overhead type spin default "
              << DEFAULT_MOVE_OVERHEAD_MS << " min 0 max " << MAX_MOVE_OVERHEAD_MS << "\n"
              << "option name UCI_ShowWDL type check default false\n"
              << "option name MultiPV type spin default 1 min 1 max " << MAX_MULTIPV << "\n"
              << "option name Ponder type check default false\n"
              << "option name UCI_Chess960 type check default false\n";
#ifdef QUILLFEN_TUNE
    write_tunable_options(std::cout);
#endif
    std::cout << "uciok" << std::endl;
}

enum class Verdict { keep_going, quit };

struct CommandRow {
    std::string_view word;
    void (*action)(const std::string& line);
};

const CommandRow COMMAND_TABLE[] = {
    {"position",
     [](const std::string& line) { handle_position(line.size() > 9 ? line.substr(9) : std::string()); }},
    {"go", [](const std::string& line) { handle_go(line); }},
    {"isready", [](const std::string&) { write_line("readyok"); }},
    {"ucinewgame", [](const std::string&) { handle_ucinewgame(); }},
    {"uci", [](const std::string&) { reply_uci(); }},
    {"eval", [](const std::string&) { print_eval(); }},
    {"d", [](const std::string&) { print_board(); }},
    {"bench", [](const std::string& line) { bench_command(line); }},
    {"genfens", [](const std::string& line) { genfens_command(line); }},
    {"setoption", [](const std::string& line) { handle_setoption(line); }},
};

Verdict dispatch(const std::string& line) {
    std::string_view word(line);
    if (size_t space = word.find(' '); space != std::string_view::npos) word = word.substr(0, space);
    if (word == "quit") return Verdict::quit;
    for (const CommandRow& row : COMMAND_TABLE) {
        if (row.word == word) {
            row.action(line);
            break;
        }
    }
    return Verdict::keep_going;
}

// One command line, from the input or the program's arguments.
Verdict execute(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    normalize_command_line(line);
    if (search_is_running()) {
        // While a search runs only "stop", "ponderhit", "isready" and "quit"
        // are acted on: a GUI that asks whether the engine is alive during
        // an analysis is answered at once, and the search goes on.
        if (line == "stop") stop_search();
        if (line == "ponderhit") ponder_hit();
        if (line == "isready") write_line("readyok");
        return line == "quit" ? Verdict::quit : Verdict::keep_going;
    }
    wait_for_finishing_search();
    return dispatch(line);
}

}  // namespace

void command_loop(std::istream& input) {
    std::string line;
    // End of input or a read failure ends the loop as "quit" does.
    while (std::getline(input, line))
        if (execute(line) == Verdict::quit) break;
    end_search_for_quit();
}

void run_command_arguments(const std::vector<std::string>& arguments) {
    for (std::string line : arguments) {
        if (execute(line) == Verdict::quit) break;
        // Nobody can send "stop" here: a search started by a "go" argument
        // runs to its own limit before the next argument is taken.
        wait_for_finishing_search();
    }
    end_search_for_quit();
}
