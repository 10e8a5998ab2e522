/*
 * Turns self-play games into compact variable-length binary records and back, and writes and reads
 * files of them. A position is packed into an occupancy bitboard plus one nibble per piece, and
 * the record coder stores that start position in front of the moves. The writer gathers encoded
 * records in a buffer and hands them to its output file in large pieces; the last bytes leave the
 * buffer in close. The reader slides a buffer over the file and lets the decoder say whether the
 * bytes at hand hold a whole record, too little of one, or a corrupt one. Helpers at the end pick
 * input files and hash record bytes.
 */
#include "tools/datafile/game_format.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/notation.h"
#include "core/position.h"

namespace datafile {

namespace {

constexpr size_t READ_BUFFER_BYTES = 1 << 20;

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
uint16_t get_u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

const char* termination_name(uint8_t termination) {
    // The order must follow the termination values, because the value is the index. If
    // termination_count grows without a name added here, the new entry is null.
    static const char* const names[termination_count] = {"unknown",         "checkmate",        "stalemate",
                                                         "threefold",       "fifty-moves",      "material",
                                                         "adjudicated-win", "adjudicated-draw", "move-limit"};
    return termination < termination_count ? names[termination] : "invalid";
}

PackedBoard pack_position(const Position& pos) {
    PackedBoard board;
    board.occupied = pos.occupied;
    int index = 0;
    for (Bitboard b = pos.occupied; b;) {
        Square s = pop_lowest(b);
        // Pieces go lowest square first, even indexes in the low nibble and odd ones in the high
        // nibble: piece 5 lands in the high half of nibbles[2]. The codes are OR-ed in, so the
        // nibbles have to start at zero.
        if (index < 32) board.nibbles[index / 2] |= uint8_t(pos.board[s] << (4 * (index & 1)));
        ++index;
    }
    board.side_to_move = pos.side_to_move;
    board.castling_rights = pos.state->castling_rights;
    board.ep_square = pos.state->ep_square;
    // Clamped because the field is one byte: a clock of 300 would otherwise wrap to 44.
    board.halfmove_clock = uint8_t(std::min<int>(pos.state->halfmove_clock, 255));
    return board;
}

std::string packed_to_fen(const PackedBoard& board) {
    Piece squares[64];
    std::fill(std::begin(squares), std::end(squares), no_piece);
    int index = 0;
    for (Bitboard b = board.occupied; b && index < 32;) squares[pop_lowest(b)] = board.piece_on(index++);
    // The move number is not part of a packed board, so the FEN gets 1.
    return board_to_fen(squares, board.side_to_move, board.castling_rights, board.ep_square,
                        board.halfmove_clock, 1);
}

// Fails on an unreadable FEN or a 33rd piece, and leaves board untouched in that case, since the
// result is built aside and copied last.
bool fen_to_packed(const std::string& fen, PackedBoard& board) {
    FenFields fields;
    if (!read_fen(fen, fields)) return false;
    PackedBoard result;
    int index = 0;
    // Ascending squares give the same piece order as pop_lowest does in pack_position.
    for (Square s = 0; s < 64; ++s) {
        if (fields.squares[s] == no_piece) continue;
        if (index == 32) return false;
        result.occupied |= square_bb(s);
        result.nibbles[index / 2] |= uint8_t(fields.squares[s] << (4 * (index & 1)));
        ++index;
    }
    result.side_to_move = fields.side_to_move;
    result.castling_rights = fields.castling_rights;
    result.ep_square = uint8_t(fields.ep_square);
    result.halfmove_clock = uint8_t(std::min<int>(fields.halfmove_clock, 255));
    board = result;
    return true;
}

int GameRecord::training_positions() const {
    int n = 0;
    for (const MoveEntry& m : moves) n += m.train;
    return n;
}

void encode_game(const GameRecord& game, std::vector<uint8_t>& out) {
    const size_t n = game.moves.size();
    put_u16(out, uint16_t(n));
    // Result in the low two bits, termination above them: result 1 with termination 5 gives 21.
    // This is byte 2 of the record, which merge clears before it compares games.
    out.push_back(uint8_t((game.result & 3) | (game.termination << 2)));

    const PackedBoard& b = game.start;
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(b.occupied >> (8 * i)));
    const int pieces = std::min(popcount(b.occupied), 32);
    // An odd piece count rounds up, so 31 pieces take 16 bytes.
    out.insert(out.end(), b.nibbles, b.nibbles + (pieces + 1) / 2);
    out.push_back(uint8_t(b.side_to_move | (b.castling_rights << 1)));
    out.push_back(b.ep_square);
    out.push_back(b.halfmove_clock);

    const size_t flags_at = out.size();
    // One training bit per move, zeroed first because only the set bits are written. Move 10 is
    // bit 2 of the second byte.
    out.resize(out.size() + (n + 7) / 8, 0);
    for (size_t i = 0; i < n; ++i)
        if (game.moves[i].train) out[flags_at + i / 8] |= uint8_t(1 << (i % 8));
    for (const MoveEntry& m : game.moves) {
        put_u16(out, m.move);
        put_u16(out, uint16_t(m.score));
    }
}

// Returns the record's length, 0 when more bytes are needed, or -1 when the bytes cannot be a
// record. The game is changed only after every check has passed.
long decode_game(const uint8_t* data, size_t size, GameRecord& game) {
    // The fixed head is 11 bytes: move count 2, result and termination 1, occupancy 8.
    if (size < 11) return 0;
    const size_t n = get_u16(data);
    // Tested before the length, so a nonsense count is reported as corrupt and not taken for a
    // record that needs more data.
    if (n > size_t(MAX_GAME_MOVES)) return -1;
    const uint8_t result = data[2] & 3, termination = data[2] >> 2;
    if (result > white_wins || termination >= termination_count) return -1;

    PackedBoard b;
    for (int i = 0; i < 8; ++i) b.occupied |= Bitboard(data[3 + i]) << (8 * i);
    const int pieces = popcount(b.occupied);
    if (pieces > 32) return -1;
    const size_t nibble_bytes = (pieces + 1) / 2;
    // With 32 pieces and 10 moves: 11 + 16 + 3 + 2 + 40 = 72 bytes.
    const size_t total = 11 + nibble_bytes + 3 + (n + 7) / 8 + 4 * n;
    if (size < total) return 0;

    const uint8_t* p = data + 11;
    std::memcpy(b.nibbles, p, nibble_bytes);
    p += nibble_bytes;
    for (int i = 0; i < pieces; ++i)
        if (b.piece_on(i) >= no_piece) return -1;
    // With an odd count the last high nibble is unused and must be zero, so equal games cannot
    // differ there when merge hashes their raw bytes.
    if (pieces & 1 && (b.nibbles[pieces / 2] >> 4)) return -1;
    b.side_to_move = *p & 1;
    b.castling_rights = (*p >> 1) & 15;
    // Side to move is bit 0 and castling rights are bits 1 to 4, so the top three bits must be
    // clear.
    if (*p >> 5) return -1;
    b.ep_square = p[1];
    b.halfmove_clock = p[2];
    if (b.ep_square != no_square && b.ep_square >= 64) return -1;
    p += 3;

    game.start = b;
    game.result = result;
    game.termination = termination;
    game.moves.resize(n);
    const uint8_t* flags = p;
    p += (n + 7) / 8;
    for (size_t i = 0; i < n; ++i, p += 4) {
        game.moves[i].move = get_u16(p);
        // The cast restores the sign: -50 is stored as 0xFFCE.
        game.moves[i].score = int16_t(get_u16(p + 2));
        game.moves[i].train = (flags[i / 8] >> (i % 8)) & 1;
    }
    return long(total);
}

// ---------------------------------------------------------------- writer

bool GameWriter::open(const std::string& path, bool append) {
    close();
    buffer.clear();
    bytes = 0;
    std::error_code ec;
    // Found out before the file is opened, since opening may create it. Appending to a file that
    // already has content adds no second header.
    const bool empty =
        !append || !std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0;
    if (!(append ? file.open_to_append(path) : file.open(path))) return false;
    return !empty || write_raw(reinterpret_cast<const uint8_t*>(FILE_MAGIC), 8);
}

bool GameWriter::write(const GameRecord& game) {
    // decode_game rejects longer games, and the 16-bit count could not hold every size.
    if (game.moves.size() > size_t(MAX_GAME_MOVES)) return false;
    std::vector<uint8_t> encoded;
    encode_game(game, encoded);
    return write_raw(encoded.data(), encoded.size());
}

bool GameWriter::write_raw(const uint8_t* data, size_t size) {
    if (!file.is_open() || file.failed()) return false;
    buffer.insert(buffer.end(), data, data + size);
    bytes += size;
    // True may mean only that the bytes are buffered; a failed write can show up as late as flush
    // or close.
    return buffer.size() < READ_BUFFER_BYTES || flush();
}

bool GameWriter::flush() {
    if (!file.is_open()) return false;
    const bool ok = file.write(buffer.data(), buffer.size()) && file.flush();
    buffer.clear();
    return ok;
}

bool GameWriter::close() {
    if (!file.is_open()) return !file.failed();
    if (!buffer.empty()) file.write(buffer.data(), buffer.size());
    buffer.clear();
    return file.commit();
}

void GameWriter::abandon() {
    // Dropped first, so that a later close has no leftover games to write.
    buffer.clear();
    file.abandon();
}

// ---------------------------------------------------------------- reader

bool GameReader::open(const std::string& path) {
    close();
    error_text.clear();
    file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error_text = "cannot open " + path;
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    size = uint64_t(std::ftell(file));
    std::fseek(file, 0, SEEK_SET);
    if (size == 0) {
        error_text = path + " is empty: a game file starts with its 8-byte header";
        close();
        return false;
    }
    // Room for a full read behind an unfinished record of up to MAX_GAME_BYTES kept from the
    // previous one.
    buffer.resize(READ_BUFFER_BYTES + MAX_GAME_BYTES);
    begin = end = 0;
    consumed = 0;
    at_eof = false;
    return true;
}

void GameReader::close() {
    if (file) std::fclose(file);
    file = nullptr;
}

bool GameReader::refill() {
    if (at_eof || !file) return false;
    // Moves the unread tail to the front. This overwrites the bytes of the last returned game, so
    // its raw bytes must be used before the next call to next.
    std::memmove(buffer.data(), buffer.data() + begin, end - begin);
    end -= begin;
    begin = 0;
    size_t got = std::fread(buffer.data() + end, 1, buffer.size() - end, file);
    end += got;
    if (got == 0) at_eof = true;
    return got > 0;
}

bool GameReader::next(GameRecord& game) {
    if (!file) return false;
    for (;;) {
        const size_t available = end - begin;
        // Looked for at every record boundary, not just at the start, so game files joined end to
        // end read as one.
        if (available >= 8 && std::memcmp(buffer.data() + begin, FILE_MAGIC, 8) == 0) {
            begin += 8;
            consumed += 8;
            continue;
        }
        long used = available ? decode_game(buffer.data() + begin, available, game) : 0;
        if (used < 0) {
            // consumed counts bytes from the start of the file, whereas begin is reset by each
            // refill.
            error_text = "corrupt game record at byte " + std::to_string(consumed);
            return false;
        }
        if (used > 0) {
            raw_begin = begin;
            raw_length = size_t(used);
            begin += size_t(used);
            consumed += uint64_t(used);
            return true;
        }
        if (!refill()) {
            // Leftover bytes mean a cut-off record; with none left the file simply ended, and
            // error_text stays empty so callers can tell the two apart.
            if (available) error_text = "truncated game record at byte " + std::to_string(consumed);
            return false;
        }
    }
}

// ---------------------------------------------------------------- helpers

std::vector<std::string> collect_data_files(const std::vector<std::string>& paths,
                                            const std::vector<std::string>& suffixes) {
    namespace fs = std::filesystem;
    const auto wanted = [&](const fs::path& file) {
        const std::string name = file.filename().string();
        for (const std::string& suffix : suffixes)
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                return true;
        return false;
    };
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::vector<std::string> found;
            for (const auto& entry : fs::recursive_directory_iterator(path, ec))
                if (entry.is_regular_file() && wanted(entry.path())) found.push_back(entry.path().string());
            // Directory iteration has no fixed order; sorting makes it repeatable which copy of a
            // game merge sees first and keeps.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(path, ec)) {
            // A file named directly is taken whatever its suffix.
            files.push_back(path);
        } else if (fs::exists(path, ec)) {
            std::fprintf(stderr, "warning: %s: neither a file nor a directory, skipped\n", path.c_str());
        } else {
            std::fprintf(stderr, "warning: %s: no such file or directory, skipped\n", path.c_str());
        }
    }
    return files;
}

std::string first_empty_file(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        std::error_code ec;
        // A file whose size cannot be read is not reported as empty.
        if (std::filesystem::file_size(file, ec) == 0 && !ec) return file;
    }
    return "";
}

uint64_t hash_bytes(const uint8_t* data, size_t size) {
    // FNV-1a over the bytes, finished with a 64-bit mixer.
    uint64_t h = 0xcbf29ce484222325ULL ^ size;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ULL;
    // Multiplying carries a changed bit only upwards, so the shifts bring high bits back down to
    // reach the low ones.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

}  // namespace datafile
