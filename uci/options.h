// "ucinewgame" and "setoption".
#pragma once

#include <cstdint>
#include <string>

// "Move Overhead": milliseconds that the time manager keeps back on every
// move for the GUI and the pipe. Written by setoption (command loop, while
// no search runs), read by the search thread when a "go" starts.
extern int32_t move_overhead_ms;
// "UCI_ShowWDL": whether "info" lines carry the win/draw/loss chances. Written
// by setoption, read by the search thread as it prints.
extern bool show_wdl;

// "MultiPV": how many root lines a "go" ranks and reports, 1 to
// MAX_MULTIPV. Written by setoption, read by the search thread when a "go"
// starts.
constexpr int MAX_MULTIPV = 256;
extern int multipv_lines;
// "Ponder": whether the GUI will let the engine ponder. Nothing depends on it.
extern bool ponder_enabled;

// "UCI_Chess960": positions are set for Fischer random chess (castling
// rights of any first-rank rook, castling written as the king taking its
// rook). Written by setoption (command loop, while no search runs), read by
// the "position" command.
extern bool uci_chess960;

void handle_ucinewgame();
void handle_setoption(const std::string& line);

// Decimal text to integer as the "Hash" value is read: leading white space,
// an optional sign, then digits up to the first other character; no digits
// gives 0. Saturates at the 64-bit limits instead of overflowing.
int64_t parse_option_integer(const std::string& text);
