// Fuzz target: a game file (*.qfg) as the data tools and the trainer read it.
// The input is the whole file: it is read game by game through GameReader
// and every game is replayed with the engine's move code, the way
// "datafile stats --replay" and "datafile dump" do.
//
// What must hold for any bytes:
//   - an empty file is refused with a reason (it is no game file);
//   - the reader either reaches the end of the file without an error, or stops
//     with one that gives the byte offset where the first bad record starts,
//     which is where the games it returned end;
//   - each game it returns is the bytes at its place in the file, and writes
//     back as a record of the same size that reads as the same game;
//   - a replay either stops with a reason or ends on a consistent position,
//     and every position it passes through packs and reads back unchanged.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/startup.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tools/datafile/game_format.h"
#include "tools/datafile/replay.h"

namespace {

// The input is handed to the reader as a file held in memory.
int file_descriptor = -1;
std::string file_path;

void write_file(const uint8_t* data, size_t size) {
    FUZZ_CHECK(ftruncate(file_descriptor, 0) == 0, "cannot empty the input file");
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(file_descriptor, data + done, size - done, off_t(done));
        FUZZ_CHECK(n > 0, "cannot write the input file");
        done += size_t(n);
    }
}

// "<what> game record at byte N" with N the offset, or false.
bool error_names_offset(const std::string& error, uint64_t offset) {
    const std::string tail = " game record at byte " + std::to_string(offset);
    return (error.rfind("corrupt", 0) == 0 || error.rfind("truncated", 0) == 0) &&
           error.size() > tail.size() && error.compare(error.size() - tail.size(), tail.size(), tail) == 0;
}

void check_written_back(const datafile::GameRecord& game, size_t raw_size) {
    std::vector<uint8_t> encoded;
    datafile::encode_game(game, encoded);
    FUZZ_CHECK(encoded.size() == raw_size, "a game writes back to a record of another size");
    datafile::GameRecord again;
    FUZZ_CHECK(datafile::decode_game(encoded.data(), encoded.size(), again) == long(raw_size),
               "a written-back game does not read back whole");
    FUZZ_CHECK(again == game, "a written-back game reads back as another game");
}

void check_replay(const datafile::GameRecord& game) {
    std::string error;
    const bool replayed = datafile::replay_game(
        game,
        [](const Position& position, int, const datafile::MoveEntry&) {
            check_position_consistent(position);
            // What "datafile dump" prints of the position must read back as it.
            const datafile::PackedBoard packed = datafile::pack_position(position);
            datafile::PackedBoard read_back;
            FUZZ_CHECK(datafile::fen_to_packed(datafile::packed_to_fen(packed), read_back),
                       "the FEN of a replayed position does not read back");
            FUZZ_CHECK(read_back == packed, "the FEN of a replayed position reads back as another");
        },
        true, &error);
    if (!replayed) FUZZ_CHECK(!error.empty(), "a replay failed without a reason");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initialise_core();
    file_descriptor = memfd_create("fuzz_games.qfg", 0);
    FUZZ_CHECK(file_descriptor >= 0, "cannot create the in-memory input file");
    file_path = "/proc/self/fd/" + std::to_string(file_descriptor);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_file(data, size);
    // One reader for every input: its buffer is allocated once.
    static datafile::GameReader reader;
    if (size == 0) {
        // Not even a header: no game file, and the reader says so.
        FUZZ_CHECK(!reader.open(file_path) && !reader.error().empty(), "an empty file was opened");
        return 0;
    }
    FUZZ_CHECK(reader.open(file_path), "the input file cannot be opened");
    FUZZ_CHECK(reader.file_size() == size, "the reader sees another file size");

    datafile::GameRecord game;
    while (reader.next(game)) {
        FUZZ_CHECK(reader.bytes_read() <= size && reader.raw_size() <= reader.bytes_read(),
                   "the reader went past the end of the file");
        const uint64_t offset = reader.bytes_read() - reader.raw_size();
        FUZZ_CHECK(std::memcmp(reader.raw(), data + offset, reader.raw_size()) == 0,
                   "a game's bytes are not those at its place in the file");
        check_written_back(game, reader.raw_size());
        check_replay(game);
    }
    if (reader.error().empty())
        FUZZ_CHECK(reader.bytes_read() == size, "the reader stopped early without an error");
    else
        FUZZ_CHECK(reader.bytes_read() < size && error_names_offset(reader.error(), reader.bytes_read()),
                   "the reader's error does not give the offset of the bad record");
    reader.close();
    return 0;
}
