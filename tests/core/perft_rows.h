// A table of perft cases and the loop that checks it, shared by the perft
// tests and their deep counterparts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "core/perft.h"
#include "core/position.h"
#include "tests/test_helpers.h"

struct PerftRow {
    const char* name;
    const char* fen;
    int depth;
    uint64_t nodes;
};

// Sets each row's FEN (with Fischer random castling when `chess960`) and
// compares the perft count at its depth.
inline void expect_perft_rows(std::span<const PerftRow> rows, bool chess960 = false) {
    for (const PerftRow& row : rows) {
        ASSERT_EQ(set_from_fen(position, game_history, row.fen, chess960), 0) << row.name;
        EXPECT_EQ(perft(position, row.depth), row.nodes) << row.name << " depth " << row.depth;
    }
}
