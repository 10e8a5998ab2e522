// The self-play data format: whole games, stored as a start position, the
// moves with their search scores, and the result. A game of n moves costs
// about 30 + n / 8 + 4n bytes, so roughly 4.2 bytes per stored move; the
// layout is described byte by byte in tools/datafile/README.md.
//
// Encoding and decoding are pure (no engine state); replay.h turns decoded
// games into training positions with the engine's own move code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/types.h"
#include "tools/output/output_file.h"

struct Position;

namespace datafile {

// Written at the start of every file; readers also accept it between two
// games, so files can be joined with `cat`.
constexpr char FILE_MAGIC[8] = {'Q', 'F', 'G', 'A', 'M', 'E', 'S', 1};
constexpr const char* FILE_EXTENSION = ".qfg";

// The first two bytes of a game are its move count; the magic read as a
// little-endian count is 0x4651, far above this cap, so the two never clash.
constexpr int MAX_GAME_MOVES = 10000;

enum GameResult : uint8_t { black_wins = 0, draw = 1, white_wins = 2 };

// Why a game ended (stored next to the result; informational only).
enum Termination : uint8_t {
    end_unknown = 0,
    end_checkmate,
    end_stalemate,
    end_threefold,
    end_fifty_moves,
    end_insufficient_material,
    end_adjudicated_win,
    end_adjudicated_draw,
    end_move_limit,
    termination_count
};
const char* termination_name(uint8_t termination);

// A position in its stored form: occupancy, then one nibble per occupied
// square (piece code, squares in increasing order), then the state bytes.
struct PackedBoard {
    Bitboard occupied = 0;
    uint8_t nibbles[16] = {};
    Color side_to_move = white;
    uint8_t castling_rights = 0;
    uint8_t ep_square = no_square;
    uint8_t halfmove_clock = 0;

    Piece piece_on(int index) const { return (nibbles[index / 2] >> (4 * (index & 1))) & 15; }
    bool operator==(const PackedBoard&) const = default;
};

// Packs `pos` (board, side to move and the current state).
PackedBoard pack_position(const Position& pos);
// FEN text of a packed board (move number 1); readable by set_from_fen.
std::string packed_to_fen(const PackedBoard& board);
// Reads a FEN text (read_fen, core/notation.h: the engine's own reader)
// into a packed board without touching engine state; false on text that
// reader refuses and on more than 32 pieces. The fields are kept as
// written (castling rights and en-passant square unchecked; the clock
// capped at 255).
bool fen_to_packed(const std::string& fen, PackedBoard& board);

// The rule that flags a position as a training position, the same for
// self-play and imported games: the side to move is not in check, the move
// played (the search's best) is neither a capture nor a promotion, and the
// score is an evaluation: `evaluated` is false for a mate score, a book
// move and a move whose search completed no iteration (its score means
// nothing).
constexpr bool is_training_position(bool in_check, Move best, bool evaluated) {
    return !in_check && !is_capture(best) && !is_promotion(best) && evaluated;
}

struct MoveEntry {
    Move move;
    int16_t score;  // search score of the position before the move, white's view
    bool train;  // the position before the move is a training position
    bool operator==(const MoveEntry&) const = default;
};

struct GameRecord {
    PackedBoard start;
    uint8_t result = draw;
    uint8_t termination = end_unknown;
    std::vector<MoveEntry> moves;

    int training_positions() const;
    bool operator==(const GameRecord&) const = default;
};

// Appends the encoding of `game` to `out`.
void encode_game(const GameRecord& game, std::vector<uint8_t>& out);

// Decodes one game from the front of [data, data + size). Returns the bytes
// used, 0 when more bytes are needed to finish the record, or -1 when the
// bytes cannot be a game (corrupt data).
long decode_game(const uint8_t* data, size_t size, GameRecord& game);

// Upper bound on the size of one encoded game.
constexpr size_t MAX_GAME_BYTES = 2 + 1 + 8 + 16 + 3 + MAX_GAME_MOVES / 8 + 1 + 4 * MAX_GAME_MOVES;

// Writes a game file: the header, then the games. The file is written
// through a temporary file that close() puts in its place, or in place for
// a device or a FIFO (tools/output/output_file.h): a failed or dropped file
// leaves the path as it was.
class GameWriter {
public:
    GameWriter() = default;
    GameWriter(const GameWriter&) = delete;
    GameWriter& operator=(const GameWriter&) = delete;
    // Finishes the file, as close() does; a program that stops on a
    // failure drops it with abandon() instead.
    ~GameWriter() { close(); }

    // append = true adds to the end of an existing file in place instead
    // (its header only when the file is empty or new).
    bool open(const std::string& path, bool append = false);
    bool write(const GameRecord& game);
    // Writes an already encoded game (as returned by GameReader::raw()).
    bool write_raw(const uint8_t* data, size_t size);
    bool flush();
    // Finishes the file; false when it, or any write before, failed.
    bool close();
    // Drops the file: nothing of it takes the place of the path.
    void abandon();
    uint64_t bytes_written() const { return bytes; }
    // "cannot write PATH: <reason>" after a failure.
    const std::string& error() const { return file.error(); }

private:
    output::OutputFile file;
    std::vector<uint8_t> buffer;
    uint64_t bytes = 0;
};

// Reads the games of one file in order, through a fixed buffer.
class GameReader {
public:
    GameReader() = default;
    GameReader(const GameReader&) = delete;
    GameReader& operator=(const GameReader&) = delete;
    ~GameReader() { close(); }

    bool open(const std::string& path);
    void close();

    // False at the end of the file or at the first corrupt or truncated
    // record (then error() says which).
    bool next(GameRecord& game);
    const std::string& error() const { return error_text; }

    // The encoded bytes of the game last returned by next().
    const uint8_t* raw() const { return buffer.data() + raw_begin; }
    size_t raw_size() const { return raw_length; }

    uint64_t bytes_read() const { return consumed; }
    uint64_t file_size() const { return size; }

private:
    bool refill();

    std::FILE* file = nullptr;
    std::vector<uint8_t> buffer;
    size_t begin = 0, end = 0;
    size_t raw_begin = 0, raw_length = 0;
    bool at_eof = false;
    uint64_t consumed = 0, size = 0;
    std::string error_text;
};

// Expands a list of files and directories into data files: a directory
// contributes every file below it whose name ends in one of `suffixes`
// (*.qfg by default), in sorted order; named files are taken as they are.
// Missing paths and paths that are neither a file nor a directory are
// reported on stderr and skipped.
std::vector<std::string> collect_data_files(const std::vector<std::string>& paths,
                                            const std::vector<std::string>& suffixes = {FILE_EXTENSION});

// The first of `files` that is empty, or "" when none is. An empty file is
// no game file (one holds at least its header); GameReader refuses it too.
std::string first_empty_file(const std::vector<std::string>& files);

// 64-bit hash of a byte string (duplicate detection).
uint64_t hash_bytes(const uint8_t* data, size_t size);

}  // namespace datafile
