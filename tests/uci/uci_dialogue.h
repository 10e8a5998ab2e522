// Conversation helpers on top of EngineProcess: start an engine past its
// banner, and send commands followed by "isready" to collect every line they
// produced (the "readyok" marks the end of their output).
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "tests/uci/engine_process.h"

// Reads and drops the banner, so that the next line read is a reply.
inline void skip_banner(EngineProcess& engine) {
    std::string line;
    engine.read_line(line);
}

// The output of the commands, without the final "readyok".
inline std::vector<std::string> converse(EngineProcess& engine, const std::vector<std::string>& commands,
                                         double timeout_s = 60) {
    for (const std::string& command : commands) engine.send_line(command);
    engine.send_line("isready");
    std::vector<std::string> lines = engine.read_until("readyok", timeout_s);
    lines.pop_back();
    return lines;
}

// The FEN that "d" shows after the commands.
inline std::string fen_after(EngineProcess& engine, const std::vector<std::string>& commands) {
    std::vector<std::string> all = commands;
    all.push_back("d");
    std::vector<std::string> lines = converse(engine, all);
    for (const std::string& line : lines)
        if (line.rfind("FEN: ", 0) == 0) return line.substr(5);
    return "<no FEN line>";
}

// Digits only (after one optional '-' when `sign` is true), at least one.
inline bool is_number(const std::string& text, bool sign = false) {
    size_t i = sign && !text.empty() && text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Coordinate move text: "e2e4", "a7a8q".
inline bool is_move_text(const std::string& text) {
    if (text.size() != 4 && text.size() != 5) return false;
    for (int i = 0; i < 4; i += 2)
        if (text[i] < 'a' || text[i] > 'h' || text[i + 1] < '1' || text[i + 1] > '8') return false;
    return text.size() == 4 || std::string("nbrq").find(text[4]) != std::string::npos;
}

// A "bestmove" line taken apart: "bestmove M" or "bestmove M ponder P", M
// a move in coordinate text or "0000", P a move; `ponder` is "" when the
// line names none. False for any other line.
inline bool parse_bestmove(const std::string& line, std::string& best, std::string& ponder) {
    if (line.rfind("bestmove ", 0) != 0) return false;
    const size_t space = line.find(' ', 9);
    best = line.substr(9, space == std::string::npos ? std::string::npos : space - 9);
    ponder.clear();
    if (!is_move_text(best) && best != "0000") return false;
    if (space == std::string::npos) return true;
    if (line.compare(space, 8, " ponder ") != 0) return false;
    ponder = line.substr(space + 8);
    return best != "0000" && is_move_text(ponder);
}

// The move of a "bestmove" line, or a text that is no move when the line is
// not one.
inline std::string bestmove_of(const std::string& line) {
    std::string best, ponder;
    return parse_bestmove(line, best, ponder) ? best : "<no bestmove line: " + line + ">";
}

// An "info" line taken apart; false when it is not exactly
// "info depth D seldepth S [multipv M] score cp|mate N [wdl W D L]
// [lowerbound|upperbound] nodes N nps N hashfull N time N pv " followed by
// moves, each followed by one space.
struct InfoLine {
    int depth = 0;
    int multipv = 0;  // 0: no "multipv" field
    std::string score;  // "cp 20", "mate -2"
    bool has_wdl = false;
    int wdl[3] = {0, 0, 0};  // win, draw, loss in per mille, when has_wdl
    std::string bound;  // "lowerbound", "upperbound" or "" (exact)
    uint64_t nodes = 0;
    std::vector<std::string> pv;
};

inline bool parse_info_line(const std::string& line, InfoLine& info) {
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t space; (space = line.find(' ', start)) != std::string::npos; start = space + 1)
        words.push_back(line.substr(start, space - start));
    if (start != line.size()) return false;  // must end with a space
    // The optional fields are taken out, leaving the fixed layout below.
    info.multipv = 0;
    info.bound.clear();
    if (words.size() > 6 && words[5] == "multipv") {
        if (!is_number(words[6]) || words[6] == "0") return false;
        info.multipv = std::stoi(words[6]);
        words.erase(words.begin() + 5, words.begin() + 7);
    }
    // The chances after the score.
    info.has_wdl = words.size() > 8 && words[8] == "wdl";
    if (info.has_wdl) {
        if (words.size() < 12) return false;
        for (int i = 0; i < 3; ++i) {
            if (!is_number(words[9 + i], false)) return false;
            info.wdl[i] = std::stoi(words[9 + i]);
        }
        words.erase(words.begin() + 8, words.begin() + 12);
    }
    if (words.size() > 8 && (words[8] == "lowerbound" || words[8] == "upperbound")) {
        info.bound = words[8];
        words.erase(words.begin() + 8);
    }
    if (words.size() < 17) return false;
    const char* labels[] = {"info",     "depth", nullptr, "seldepth", nullptr, "score",
                            nullptr,    nullptr, "nodes", nullptr,    "nps",   nullptr,
                            "hashfull", nullptr, "time",  nullptr,    "pv"};
    for (size_t i = 0; i < 17; ++i) {
        if (labels[i] && words[i] != labels[i]) return false;
        if (!labels[i] && i != 6 && !is_number(words[i], i == 7)) return false;
    }
    if (words[6] != "cp" && words[6] != "mate") return false;
    info.depth = std::stoi(words[2]);
    info.score = words[6] + " " + words[7];
    info.nodes = std::stoull(words[9]);
    info.pv.assign(words.begin() + 17, words.end());
    for (const std::string& move : info.pv)
        if (!is_move_text(move)) return false;
    return true;
}

// The score of a parsed line as one number for comparisons: centipawns,
// mates far above (and being mated far below) any of them, a nearer mate
// above a farther one.
inline int comparable_score(const InfoLine& info) {
    const int value = std::stoi(info.score.substr(info.score.find(' ') + 1));
    if (info.score.rfind("mate ", 0) != 0) return value;
    return value > 0 ? 100000 - value : -100000 - value;
}

// The words of a line split at single spaces, or nothing when the line has
// an empty word (two spaces in a row, a space at either end).
inline std::vector<std::string> exact_words(const std::string& line) {
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t space; (space = line.find(' ', start)) != std::string::npos; start = space + 1)
        words.push_back(line.substr(start, space - start));
    words.push_back(line.substr(start));
    for (const std::string& word : words)
        if (word.empty()) return {};
    return words;
}

// A root move line of a long search taken apart; false when it is not
// exactly "info depth D currmove M currmovenumber N", N from 1.
struct CurrmoveLine {
    int depth = 0;
    std::string move;
    int number = 0;
};

inline bool parse_currmove_line(const std::string& line, CurrmoveLine& info) {
    const std::vector<std::string> w = exact_words(line);
    if (w.size() != 7 || w[0] != "info" || w[1] != "depth" || w[3] != "currmove" || w[5] != "currmovenumber")
        return false;
    if (!is_number(w[2]) || !is_move_text(w[4]) || !is_number(w[6]) || w[6] == "0") return false;
    info.depth = std::stoi(w[2]);
    info.move = w[4];
    info.number = std::stoi(w[6]);
    return true;
}

// The periodic count of a long search taken apart; false when it is not
// exactly "info depth D seldepth S nodes N nps N hashfull H time T", H at
// most 1000.
struct CountLine {
    int depth = 0;
    uint64_t nodes = 0;
    uint64_t time_ms = 0;
};

inline bool parse_count_line(const std::string& line, CountLine& info) {
    const std::vector<std::string> w = exact_words(line);
    const char* labels[] = {"info", "depth", nullptr,    "seldepth", nullptr, "nodes", nullptr,
                            "nps",  nullptr, "hashfull", nullptr,    "time",  nullptr};
    if (w.size() != std::size(labels)) return false;
    for (size_t i = 0; i < w.size(); ++i)
        if (labels[i] ? w[i] != labels[i] : !is_number(w[i])) return false;
    if (std::stoi(w[10]) > 1000) return false;
    info.depth = std::stoi(w[2]);
    info.nodes = std::stoull(w[6]);
    info.time_ms = std::stoull(w[12]);
    return true;
}
