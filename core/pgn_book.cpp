// Reading the final positions of a PGN opening book (core/pgn_book.h).
#include "core/pgn_book.h"

#include <cctype>
#include <memory>

#include "core/make_move.h"
#include "core/move_text.h"
#include "core/position.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_result(const std::string& token) {
    return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

// One game being read: its position after the moves so far, and whether
// something made it unusable.
class GameReader {
public:
    explicit GameReader(PgnBook& book) : book_(book), pos_(std::make_unique<Position>()) {}

    bool started() const { return started_; }

    void tag(const std::string& name, const std::string& value) {
        start();
        // Read with Fischer random castling, so that a Fischer random game's
        // rights (and its castling moves) are kept; a standard FEN reads as
        // always.
        if (name == "FEN" && !failed_ && set_from_fen(*pos_, history_, value, true) != 0) failed_ = true;
    }

    void move(const std::string& san) {
        start();
        if (failed_) return;
        const Move m = san_to_move(*pos_, san);
        if (m == 0) {
            failed_ = true;
            return;
        }
        record_move(*pos_, history_, m);
    }

    // The game ends: its final position goes to the book.
    void finish() {
        if (!started_) return;
        if (failed_)
            ++book_.unreadable;
        else
            book_.fens.push_back(position_to_fen(*pos_));
        started_ = false;
    }

private:
    void start() {
        if (started_) return;
        started_ = true;
        failed_ = set_from_fen(*pos_, history_, "startpos") != 0;
    }

    PgnBook& book_;
    std::unique_ptr<Position> pos_;
    GameHistory history_;
    bool started_ = false, failed_ = false;
};

// Reads `[Name "value"]` from the tag line; false when it is not one.
bool read_tag(const std::string& line, std::string& name, std::string& value) {
    size_t i = line.find('[') + 1;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const size_t name_start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '"') ++i;
    name = line.substr(name_start, i - name_start);
    const size_t open = line.find('"', i);
    if (name.empty() || open == std::string::npos) return false;
    value.clear();
    for (i = open + 1; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;  // \" and \\ inside a value
        value += line[i];
    }
    return i < line.size();
}

}  // namespace

PgnBook read_pgn_book(std::istream& in) {
    PgnBook book;
    GameReader game(book);
    bool in_moves = false;  // move text seen since the game's tags
    int comment_depth = 0;  // inside {...}: 1
    int variation_depth = 0;  // inside (...), nested

    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (comment_depth == 0 && !line.empty() && line[0] == '%') continue;
        size_t first = line.find_first_not_of(" \t");
        if (comment_depth == 0 && variation_depth == 0 && first != std::string::npos && line[first] == '[') {
            // A tag line after move text starts the next game.
            if (in_moves) game.finish();
            in_moves = false;
            std::string name, value;
            if (read_tag(line, name, value)) game.tag(name, value);
            continue;
        }

        std::string token;
        const auto take_token = [&]() {
            if (token.empty()) return;
            std::string t;
            t.swap(token);
            if (variation_depth > 0) return;
            if (is_result(t)) {
                game.finish();
                in_moves = false;
                return;
            }
            // A move number, alone ("12.", "12...") or glued to its move ("1.e4").
            size_t i = 0;
            while (i < t.size() && is_digit(t[i])) ++i;
            if (i > 0 && i < t.size() && t[i] == '.') {
                while (i < t.size() && t[i] == '.') ++i;
                t.erase(0, i);
            } else if (i == t.size()) {
                return;  // a bare number: a move number without its dot
            }
            // Annotation glyphs: "$14", or marks written apart from their move ("!?").
            if (t.empty() || t[0] == '$' || t.find_first_not_of("!?") == std::string::npos) return;
            in_moves = true;
            game.move(t);
        };
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (comment_depth > 0) {
                if (c == '}') comment_depth = 0;
                continue;
            }
            if (c == '{' || c == ';' || c == '(' || c == ')' || std::isspace(static_cast<unsigned char>(c))) {
                take_token();
                if (c == ';') break;  // a comment to the end of the line
                if (c == '{') comment_depth = 1;
                if (c == '(') ++variation_depth;
                if (c == ')' && variation_depth > 0) --variation_depth;
                continue;
            }
            token += c;
        }
        take_token();
    }
    game.finish();
    return book;
}

bool looks_like_pgn(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    if (line[first] == '[') return true;
    size_t i = first;
    while (i < line.size() && is_digit(line[i])) ++i;
    return i > first && i < line.size() && line[i] == '.';
}
