#include "tools/datafile/pgn.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/make_move.h"
#include "core/move_text.h"
#include "core/movegen.h"
#include "core/position.h"
#include "search/score.h"
#include "search/wdl_model.h"
#include "tools/datafile/replay.h"

namespace datafile {

// When a tag is repeated, the first one wins.
std::string PgnGame::tag(std::string_view name) const {
    for (const auto& [key, value] : tags)
        if (key == name) return value;
    return "";
}

namespace {

// The cast matters: std::isspace is undefined for negative values, which a plain char can hold for
// non-ASCII text.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool is_result(std::string_view token) {
    return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

// [Name "Value"], the value with \" and \\ escapes; false for anything else.
bool read_tag(std::string_view line, std::pair<std::string, std::string>& tag) {
    // Starts at 1 because the caller has already found the '[' at index 0.
    size_t i = 1;
    while (i < line.size() && is_space(line[i])) ++i;
    const size_t name_start = i;
    while (i < line.size() && !is_space(line[i]) && line[i] != '"' && line[i] != ']') ++i;
    if (i == name_start) return false;
    tag.first.assign(line.substr(name_start, i - name_start));
    while (i < line.size() && is_space(line[i])) ++i;
    if (i >= line.size() || line[i] != '"') return false;
    tag.second.clear();
    for (++i; i < line.size() && line[i] != '"'; ++i) {
        // The backslash is dropped and the next character taken literally, so \" does not end the
        // value: "A \"B\" C" reads as A "B" C.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        tag.second.push_back(line[i]);
    }
    // Running out of line before the closing quote makes the tag invalid; values do not continue
    // on the next line.
    return i < line.size();
}

// The move-text state that carries from one line to the next.
struct MoveTextScan {
    bool in_comment = false;
    int variation_depth = 0;
    std::string comment;
};

// Reads one line of move text into the game; true once its closing marker
// has been read.
bool scan_move_text(std::string_view line, MoveTextScan& scan, PgnGame& game) {
    // Comments are handled before anything else, so brackets, semicolons and result markers inside
    // braces have no effect. Braces do not nest: the first '}' closes.
    size_t i = 0;
    while (i < line.size()) {
        if (scan.in_comment) {
            const size_t close = line.find('}', i);
            const std::string_view text = line.substr(i, close == std::string_view::npos ? close : close - i);
            scan.comment.append(text);
            if (close == std::string_view::npos) {
                // Stands in for the line break, so that words on both sides of it do not run
                // together.
                scan.comment.push_back(' ');
                return false;
            }
            scan.in_comment = false;
            i = close + 1;
            // A comment belongs to the move before it, in the main line.
            if (scan.variation_depth == 0 && !game.moves.empty()) {
                std::string& to = game.moves.back().comment;
                size_t first = scan.comment.find_first_not_of(" \t"),
                       last = scan.comment.find_last_not_of(" \t");
                // Blank comments add nothing; otherwise the trimmed text is appended after a
                // space, so several comments on one move end up in one string.
                if (first != std::string::npos) {
                    if (!to.empty()) to.push_back(' ');
                    to.append(scan.comment, first, last - first + 1);
                }
            }
            continue;
        }
        const char c = line[i];
        if (is_space(c)) {
            ++i;
        } else if (c == '{') {
            scan.in_comment = true;
            scan.comment.clear();
            ++i;
        } else if (c == ';') {
            return false;  // a comment to the end of the line
        } else if (c == '(') {
            ++scan.variation_depth;
            ++i;
        } else if (c == ')') {
            // A stray ')' leaves the depth at 0 instead of making it negative, which would upset
            // the tests for the main line.
            scan.variation_depth = std::max(0, scan.variation_depth - 1);
            ++i;
        } else {
            size_t end = i;
            // Brackets and semicolons end a token as well as spaces, so "Nf3{+0.20/10}" gives the
            // move and then its comment. The token is never empty, because its first character has
            // already failed each of these tests.
            while (end < line.size() && !is_space(line[end]) && line[end] != '{' && line[end] != '(' &&
                   line[end] != ')' && line[end] != ';')
                ++end;
            std::string_view token = line.substr(i, end - i);
            i = end;
            // Tested before the result marker, so a marker inside a variation does not close the
            // game.
            if (scan.variation_depth > 0 || token[0] == '$') continue;
            if (is_result(token)) {
                game.result.assign(token);
                return true;
            }
            // A move number ("12.", "12...") may stand alone or be glued
            // to the move ("12.Nf3").
            size_t digits = 0;
            while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits]))) ++digits;
            // The dot is required, so castling written as "0-0" is not taken for a number.
            // "12.Nf3" leaves "Nf3", while "12..." leaves nothing and adds no move.
            if (digits > 0 && digits < token.size() && token[digits] == '.') {
                token.remove_prefix(digits);
                while (!token.empty() && token[0] == '.') token.remove_prefix(1);
            }
            if (!token.empty()) game.moves.push_back({std::string(token), ""});
        }
    }
    return false;
}

// Only the text is lowered, so `word` must be given in lower case.
bool contains(const std::string& text, const char* word) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find(word) != std::string::npos;
}

}  // namespace

bool PgnReader::next(PgnGame& game) {
    game.tags.clear();
    game.moves.clear();
    game.result.clear();
    MoveTextScan scan;
    bool in_move_text = false;
    std::string line;
    for (;;) {
        // The tag line that ended the previous game is used before new input is read, or the next
        // game would lose its first tag.
        if (holding) {
            line = std::move(held_line);
            holding = false;
        } else if (!input.read_line(line)) {
            // At the end of the text a partly read game is still returned, with an empty result
            // that pgn_to_game skips as unfinished. The call after that finds nothing and returns
            // false.
            return in_move_text || !game.tags.empty();
        }
        size_t first = 0;
        while (first < line.size() && is_space(line[first])) ++first;
        if (first == line.size()) continue;
        // Inside an open comment a line may begin with '[' without being a tag.
        if (!scan.in_comment && line[first] == '[') {
            if (in_move_text) {
                // No closing marker came before this tag, so the game is returned with an empty
                // result and the line is kept for the next call.
                held_line = std::move(line);
                holding = true;
                return true;
            }
            std::pair<std::string, std::string> tag;
            if (read_tag(std::string_view(line).substr(first), tag)) game.tags.push_back(std::move(tag));
            continue;
        }
        // Tested on the untrimmed line: '%' counts only in the first column.
        if (!scan.in_comment && first == 0 && line[0] == '%') continue;
        in_move_text = true;
        if (scan_move_text(std::string_view(line).substr(first), scan, game)) return true;
    }
}

MoveComment read_move_comment(std::string_view comment) {
    MoveComment read;
    while (!comment.empty() && is_space(comment.front())) comment.remove_prefix(1);
    if (comment.rfind("book", 0) == 0) {
        read.kind = MoveComment::book;
        return read;
    }
    // [+-][M]digits[.digits]/depth
    size_t i = 0;
    const bool negative = i < comment.size() && comment[i] == '-';
    if (i < comment.size() && (comment[i] == '+' || comment[i] == '-')) ++i;
    const bool mate = i < comment.size() && comment[i] == 'M';
    if (mate) ++i;
    const auto number = [&](long& value) {
        const size_t start = i;
        value = 0;
        while (i < comment.size() && std::isdigit(static_cast<unsigned char>(comment[i])) && i - start < 9)
            value = value * 10 + (comment[i++] - '0');
        return i > start;
    };
    long whole = 0, fraction = 0, depth = 0;
    if (!number(whole)) return read;
    int fraction_digits = 0;
    if (i < comment.size() && comment[i] == '.') {
        ++i;
        const size_t start = i;
        if (!number(fraction)) return read;
        fraction_digits = int(i - start);
    }
    if (i >= comment.size() || comment[i] != '/') return read;
    ++i;
    if (!number(depth)) return read;
    if (i < comment.size() && !is_space(comment[i]) && comment[i] != ',') return read;

    read.depth = int(depth);
    if (mate) {
        read.kind = MoveComment::mate;
        read.mate_moves = int(negative ? -whole : whole);
        return read;
    }
    // Pawns to centipawns, rounded half away from zero on the third decimal.
    // Nine digits of pawns do not fit an int as centipawns: a score beyond
    // MAX_COMMENT_CENTIPAWNS, far beyond any evaluation, reads as that bound
    // (and is then stored as the mate bound, flagged for no training).
    const double pawns = double(whole) + double(fraction) / std::pow(10.0, fraction_digits);
    const double centipawns = std::min(pawns * 100, double(MAX_COMMENT_CENTIPAWNS));
    read.kind = MoveComment::score;
    read.centipawns = int(std::lround(negative ? -centipawns : centipawns));
    return read;
}

PgnVerdict pgn_to_game(const PgnGame& pgn, GameRecord& record, std::vector<BoardState>& states) {
    const auto skip = [](std::string why) { return PgnVerdict{PgnVerdict::skipped, std::move(why)}; };
    const auto reject = [](std::string why) { return PgnVerdict{PgnVerdict::rejected, std::move(why)}; };
    const std::string variant = pgn.tag("Variant");
    if (!variant.empty() && !contains(variant, "standard")) return skip("the variant is " + variant);
    if (pgn.result.empty()) return skip("unfinished: the move text has no result");
    if (pgn.result == "*") return skip("unfinished: result *");
    const std::string tagged = pgn.tag("Result");
    if (!tagged.empty() && tagged != pgn.result)
        return reject("the Result tag " + tagged + " differs from the move text's " + pgn.result);
    // A fault ends the game whatever the position is: its result labels
    // nothing. (OpenBench drops this tag: its games come without it.)
    const std::string ending = pgn.tag("Termination");
    for (const char* fault :
         {"forfeit", "illegal", "abandon", "disconnect", "stall", "unterminated", "infraction"})
        if (contains(ending, fault)) return skip("ended by a fault: " + ending);
    if (pgn.moves.size() > size_t(MAX_GAME_MOVES))
        return reject("longer than " + std::to_string(MAX_GAME_MOVES) + " plies");

    const std::string fen = pgn.tag("FEN").empty() ? "startpos" : pgn.tag("FEN");
    Position pos;
    GameHistory history;
    if (set_from_fen(pos, history, fen) != 0)
        return reject("the start position " + fen + " is not a position");
    record.start = pack_position(pos);
    record.result = pgn.result == "1-0" ? white_wins : pgn.result == "0-1" ? black_wins : draw;
    record.moves.clear();
    if (states.size() < pgn.moves.size()) states.resize(pgn.moves.size());

    for (size_t i = 0; i < pgn.moves.size(); ++i) {
        const Move move = san_to_move(pos, pgn.moves[i].san);
        if (move == 0)
            return reject("no legal move '" + pgn.moves[i].san + "' at ply " + std::to_string(i + 1) + " (" +
                          position_to_fen(pos) + ")");
        const MoveComment said = read_move_comment(pgn.moves[i].comment);
        int score = 0;
        // The search's score behind the comment: the engine printed it on
        // the scale of search/wdl_model.h, for this position's material.
        const int internal =
            said.kind == MoveComment::score ? internal_centipawns(said.centipawns, wdl_material(pos)) : 0;
        if (said.kind == MoveComment::score) {
            // A figure beyond any non-mate score is held at the largest one:
            // it never reads as a mate.
            score = std::clamp(internal, -mate_bound, mate_bound);
        } else if (said.kind == MoveComment::mate) {
            // Mate in n moves is 2n - 1 plies for the mating side, 2n for
            // the mated side; a mate too far for the band of mate scores
            // stays a mate score, at the band's edge.
            const int n = std::abs(said.mate_moves);
            const int plies = said.mate_moves > 0 ? 2 * n - 1 : 2 * n;
            const int distance = std::max(mate_score - plies, mate_bound + 1);
            score = said.mate_moves > 0 ? distance : -distance;
        }
        // A depth of 0: the engine completed no iteration, its score means nothing.
        const bool evaluated = said.kind == MoveComment::score && said.depth > 0 && !is_mate_score(internal);
        MoveEntry entry;
        entry.move = move;
        entry.score = int16_t(pos.side_to_move == white ? score : -score);
        entry.train = is_training_position(pos.state->checkers != 0, move, evaluated);
        record.moves.push_back(entry);
        make_move(pos, move, states[i]);
    }

    MoveList legal;
    if (generate_legal(pos, legal).count() == 0)
        record.termination = pos.state->checkers ? end_checkmate : end_stalemate;
    else if (pos.state->repetitions >= 3)
        record.termination = end_threefold;
    else if (pos.state->halfmove_clock >= 100)
        record.termination = end_fifty_moves;
    else if (insufficient_material(pos))
        record.termination = end_insufficient_material;
    else
        record.termination = record.result == draw ? end_adjudicated_draw : end_adjudicated_win;
    return {};
}

}  // namespace datafile
