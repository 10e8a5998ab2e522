// Move generation: the exact generation order, the passes of one kind and
// the bounded pass, evasions, the legality filter, the stored-move test and
// the legal-move count.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "core/attacks.h"
#include "core/notation.h"
#include "core/perft.h"
#include "tests/core/core_helpers.h"
#include "tests/core/stored_move_oracle.h"
#include "tests/test_helpers.h"

namespace {

using core_test::square_named;
using test_helpers::legal_move_texts;

// Cuts at runs of blanks, so an empty string gives an empty vector. The tables below rely on that:
// a row with nothing to check leaves its loop without a pass.
std::vector<std::string> split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Lists the unfiltered moves of the global position in generation order, without sorting, so that
// callers can compare order as well as content. The colour is a template argument and has to be
// chosen by a branch at run time.
std::vector<std::string> pseudo_legal_texts() {
    MoveList list;
    // With a checker on the board the evasion generator takes the place of the ordinary one, so
    // the in-check rows of the order table describe evasions.
    const bool in_check = position.state->checkers != 0;
    if (position.side_to_move == white)
        in_check ? generate_evasions<white>(position, list) : generate_pseudo_legal<white>(position, list);
    else
        in_check ? generate_evasions<black>(position, list) : generate_pseudo_legal<black>(position, list);
    std::vector<std::string> texts;
    for (Move m : list) texts.push_back(move_to_text(m));
    return texts;
}

// The flag is passed on without a test against the squares or any position. That lets the
// stored-move table build moves that contradict themselves, such as g1f3 as a capture in the start
// position.
Move move_named(const char* from, const char* to, int flag) {
    return build_move(square_named(from), square_named(to), flag);
}

TEST(MoveGen, StartPositionOrder) {
    ASSERT_EQ(set_from_fen(position, game_history, "startpos"), 0);
    // The vectors are compared element by element, so this fixes the order: eight double steps,
    // eight single steps, then the knights, 8 + 8 + 4 = 20 moves. Within each group the origins
    // run from the a-file to the h-file.
    EXPECT_EQ(legal_move_texts(),
              split("a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 "
                    "b1a3 b1c3 g1f3 g1h3"));
}

// One position per colour that exercises every generation step, and the
// order the swap-with-last filter leaves after removing illegal moves.
TEST(MoveGen, FullGenerationOrderAndFilter) {
    // Both strings are ordered lists, not sets. The second differs from the first by what the
    // filter removes and by where the moves used to fill the gaps end up.
    struct Row {
        const char* fen;
        const char* pseudo_legal;
        const char* legal;
    };
    // In the first row e1d2 is illegal because the knight on b3 covers d2. The last move, e1c1,
    // takes its place, but c1 is covered as well, so the next last one, e1g1, replaces it. The
    // tail becomes e1g1 e1e2 e1f2 e1d1 e1f1. A move put into a gap must therefore be tested itself
    // before the filter goes on to the next entry.
    const Row rows[] = {
        {"r3k2r/1P6/8/3pP3/8/1n6/P7/R3K2R w KQkq d6 0 1",
         "a2b3 e5d6 b7a8q b7a8r b7a8b b7a8n b7b8q b7b8r b7b8b b7b8n a2a4 e5e6 a2a3 a1b1 a1c1 a1d1 "
         "h1h7 h1h6 h1h5 h1h4 h1h3 h1h2 h1f1 h1g1 h1h8 e1d2 e1e2 e1f2 e1d1 e1f1 e1g1 e1c1",
         "a2b3 e5d6 b7a8q b7a8r b7a8b b7a8n b7b8q b7b8r b7b8b b7b8n a2a4 e5e6 a2a3 a1b1 a1c1 a1d1 "
         "h1h7 h1h6 h1h5 h1h4 h1h3 h1h2 h1f1 h1g1 h1h8 e1g1 e1e2 e1f2 e1d1 e1f1"},
        {"r3k2r/p7/1N6/8/3Pp3/8/1p6/R3K2R b KQkq d3 0 1",
         "a7b6 e4d3 b2a1q b2a1r b2a1b b2a1n b2b1q b2b1r b2b1b b2b1n a7a5 a7a6 e4e3 a8b8 a8c8 a8d8 "
         "h8f8 h8g8 h8h7 h8h6 h8h5 h8h4 h8h3 h8h2 h8h1 e8d8 e8f8 e8d7 e8e7 e8f7 e8g8 e8c8",
         "a7b6 e4d3 b2a1q b2a1r b2a1b b2a1n b2b1q b2b1r b2b1b b2b1n a7a5 a7a6 e4e3 a8b8 a8c8 a8d8 "
         "h8f8 h8g8 h8h7 h8h6 h8h5 h8h4 h8h3 h8h2 h8h1 e8d8 e8f8 e8g8 e8e7 e8f7"},
        // A pinned rook keeps its moves along the pin, the capture of the
        // pinner included; each removed move is replaced by the last one.
        {"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1",
         "e2e7 e2e6 e2e5 e2e4 e2e3 e2a2 e2b2 e2c2 e2d2 e2f2 e2g2 e2h2 e2e8 e1d2 e1f2 e1d1 e1f1",
         "e2e7 e2e6 e2e5 e2e4 e2e3 e1f1 e1d1 e1f2 e1d2 e2e8"},
        // Single check by a bishop: blocks (double step first), the capture
        // of the checker, then king moves off the checking line.
        {"4k3/8/8/b6R/8/8/1PP5/1N2K3 w - - 0 1", "b2b4 c2c3 b1c3 b1d2 h5a5 e1e2 e1f2 e1d1 e1f1",
         "b2b4 c2c3 b1c3 b1d2 h5a5 e1e2 e1f2 e1d1 e1f1"},
    };
    for (const Row& row : rows) {
        // The assertion leaves the whole test on a FEN that is refused, because the global
        // position would then not be the one the row describes.
        ASSERT_EQ(set_from_fen(position, game_history, row.fen), 0) << row.fen;
        EXPECT_EQ(pseudo_legal_texts(), split(row.pseudo_legal)) << row.fen;
        // Filters the same position again from a fresh generation, so a failure here with the line
        // above passing points to the filter, not to the generator.
        EXPECT_EQ(legal_move_texts(), split(row.legal)) << row.fen;
    }
}

// The picker generates captures and quiet moves in two passes; each pass must
// give its moves in the order of the full pass (the search's node counts
// depend on it), and together they must give every move once. Checked along
// random games that reach promotions, en passant, castling and checks.
TEST(MoveGen, OneKindPassesKeepTheFullPassOrder) {
    // The starting points differ in what they bring early: the second has pawns one step from
    // promotion on both sides, the third an open board with rooks facing kings and pawns along a
    // rank.
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    };
    // The standard fixes the output of mt19937, so the seed repeats the same draws on each run.
    // The games also depend on the order of the legal list, since a draw is used as an index into
    // it: a change of generation order changes which positions are visited.
    std::mt19937 rng(7);
    // One state per ply, so a move does not reuse the storage handed over for an earlier move of
    // the same game. The size must match the ply loop's bound. Being static, the array outlives
    // the test, as the global position does.
    static BoardState states[60];
    int checks = 0;
    for (const char* fen : fens) {
        // The generator is not seeded again between games, so the eight games from one FEN take
        // different paths.
        for (int game = 0; game < 8; ++game) {
            ASSERT_EQ(set_from_fen(position, game_history, fen), 0);
            for (int ply = 0; ply < 60; ++ply) {
                Move buffer[256];
                // The pass returns the end of what it wrote, and the vector copies that range at
                // once. This is why the three passes can share one buffer: each copy is made
                // before the next pass overwrites it.
                const std::vector<Move> all(buffer, generate_moves<GEN_ALL>(position, buffer, buffer + 256));
                const std::vector<Move> captures(
                    buffer, generate_moves<GEN_CAPTURES>(position, buffer, buffer + 256));
                const std::vector<Move> quiets(buffer,
                                               generate_moves<GEN_QUIETS>(position, buffer, buffer + 256));
                std::vector<Move> expected_captures, expected_quiets;
                // Splits the full pass while keeping the relative order on both sides. is_capture
                // alone decides the side, so it also settles which pass has to deliver a
                // promotion.
                for (Move m : all) (is_capture(m) ? expected_captures : expected_quiets).push_back(m);
                // Taken before the move is made, so that a failure message names the position in
                // which the passes disagreed.
                const std::string fen_now = position_to_fen(position);
                ASSERT_EQ(captures, expected_captures) << fen_now;
                ASSERT_EQ(quiets, expected_quiets) << fen_now;

                // The bounded full pass is the list's full pass.
                MoveList list;
                // The caller picks evasions or the ordinary generator here, while generate_moves
                // was given no hint about check. The comparison that follows therefore also
                // demands that GEN_ALL makes this choice itself.
                if (position.side_to_move == white)
                    position.state->checkers ? generate_evasions<white>(position, list)
                                             : generate_pseudo_legal<white>(position, list);
                else
                    position.state->checkers ? generate_evasions<black>(position, list)
                                             : generate_pseudo_legal<black>(position, list);
                ASSERT_EQ(all, std::vector<Move>(list.begin(), list.end())) << fen_now;
                // Adds one for each visited position that is in check, over all games and all
                // starting FENs.
                checks += position.state->checkers != 0;

                MoveList legal;
                generate_legal(position, legal);
                // Mate or stalemate ends the game early. The test must come before the draw, since
                // a remainder by a count of zero is undefined.
                if (legal.count() == 0) break;
                // The move comes from the filtered list, so no game continues from a position
                // where the side that just moved left its king in check.
                make_move(position, legal.moves[rng() % legal.count()], states[ply]);
            }
        }
    }
    // Guards the test's own coverage: if the random games stopped reaching checks, the comparisons
    // above would still pass while saying little about evasions.
    EXPECT_GT(checks, 20);  // the evasion passes were exercised too
}

// With too little room a pass drops what does not fit and goes on: a
// promotion goes in with its four pieces or not at all, a later single move
// may still fit, and nothing is written at or past the limit.
TEST(MoveGen, BoundedPassDropsWhatDoesNotFit) {
    // The first position of the order table, chosen again here because its two promotion groups,
    // b7a8 and b7b8, stand near the front with many single moves after them.
    ASSERT_EQ(set_from_fen(position, game_history, "r3k2r/1P6/8/3pP3/8/1n6/P7/R3K2R w KQkq d6 0 1"), 0);
    Move buffer[256];
    const std::vector<Move> all(buffer, generate_moves<GEN_ALL>(position, buffer, buffer + 256));
    // Two pawn captures, eight promotions, three pawn steps, twelve rook moves and seven king
    // moves. The loop below takes its limits from this size, so a wrong count would change what is
    // tested.
    ASSERT_EQ(all.size(), 32u);
    // Runs from no room at all to exactly enough, 33 limits in total. At 0 the start and the limit
    // are the same pointer and the result must be empty; at 32 nothing may be dropped.
    for (size_t limit = 0; limit <= all.size(); ++limit) {
        std::vector<Move> expected;
        // The index advances in the body by a whole group. This relies on the four pieces of one
        // promotion standing next to each other in the full list.
        for (size_t i = 0; i < all.size();) {
            const size_t group = is_promotion(all[i]) ? 4 : 1;
            // With limit 4, a2b3 and e5d6 go in, both promotion groups would reach 6 and are
            // dropped, then a2a4 and e5e6 fill the last two places. With limit 7 the first group
            // fits, giving 6, the second does not, and a2a4 is the seventh.
            if (expected.size() + group <= limit) expected.insert(expected.end(), &all[i], &all[i] + group);
            i += group;
        }
        // The marker is written over the whole buffer again for each limit. Moves left over from
        // an earlier run would otherwise look like writes past the limit.
        std::fill(std::begin(buffer), std::end(buffer), Move(0xFFFF));
        Move* end = generate_moves<GEN_ALL>(position, buffer, buffer + limit);
        EXPECT_EQ(std::vector<Move>(buffer, end), expected) << "limit " << limit;
        for (const Move* p = buffer + limit; p != std::end(buffer); ++p)
            ASSERT_EQ(*p, Move(0xFFFF)) << "limit " << limit;
    }
}

// Legal-move sets (order aside) for the special rules.
TEST(MoveGen, LegalityCases) {
    // Unlike the order table, this one names only the moves that matter to the rule, so other
    // legal moves in the position are not an error.
    struct Row {
        const char* fen;
        const char* present;  // moves that must be legal
        const char* absent;  // generated or plausible moves that must not be
        const char* why;
    };
    // Some rows differ only in which squares a rule looks at. In castling queen side the king
    // crosses d1 and c1, so an attack on d1 forbids it while an attack on b1 does not, yet a piece
    // on b1 still blocks the rook. In the first row b5c6 clears both b5 and c5, and the rook on h5
    // then sees the king on a5. In the lone-rook row e1f1 fails because the king no longer shields
    // f1 once it has left e1.
    const Row rows[] = {
        {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", "b5b6 a5a6 a5b6", "b5c6",
         "en passant would open the fifth rank"},
        {"8/8/8/8/k2Pp2Q/8/8/7K b - d3 0 1", "e4e3", "e4d3", "the same for black"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6 e5e6", "", "plain en passant"},
        {"8/8/8/2k5/3Pp3/8/8/7K b - d3 0 1", "e4d3 c5d4", "e4e3", "en passant removes the checking pawn"},
        {"8/8/8/8/1k1Pp3/8/8/4B2K b - d3 0 1", "b4a4 b4c4", "e4d3 e4e3",
         "en passant cannot answer a check discovered through the origin"},
        {"1r2kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "e1g1", "f1 attacked, b1 attacked"},
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", "e1c1", "d1 attacked"},
        {"4k3/8/8/8/8/8/8/R3K1nR w KQ - 0 1", "e1c1", "e1g1", "g1 occupied"},
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "e1g1", "e1c1", "b1 occupied"},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1d2 e1e2 e1f2", "e1f1 e1d1",
         "no step along the checking rank, not even away from the rook"},
        {"4k3/8/8/8/8/3n4/5N2/4K2r w - - 0 1", "e1d2 e1e2", "f2d3 f2h1 e1f1",
         "double check: only the king moves"},
        {"4k3/8/8/8/8/3n4/2B1P3/R3K2R w KQ - 0 1", "e2d3 c2d3 e1d2 e1d1 e1f1", "e1g1 e1c1 e1f2 a1a2",
         "knight check: capture it or move the king"},
        {"4k3/8/8/8/1b6/8/3N4/4K3 w - - 0 1", "e1e2", "d2b3 d2f3 d2c4", "a pinned knight never moves"},
        {"4k3/8/8/8/1b6/2P5/8/4K3 w - - 0 1", "c3b4", "c3c4", "a pinned pawn may take its pinner"},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(set_from_fen(position, game_history, row.fen), 0) << row.why;
        // A snapshot of the legal moves as text, searched once for each word below; the position
        // is not changed in between.
        const auto legal = legal_move_texts();
        for (const std::string& m : split(row.present))
            EXPECT_NE(std::find(legal.begin(), legal.end(), m), legal.end()) << row.why << ": " << m;
        for (const std::string& m : split(row.absent))
            EXPECT_EQ(std::find(legal.begin(), legal.end(), m), legal.end()) << row.why << ": " << m;
        // Ties the two ways of counting together on positions where the legality rules are
        // hardest, so a shortcut in the counting path cannot drift away from the list.
        MoveList list;
        // perft's last ply counts the moves without writing them.
        EXPECT_EQ(perft(position, 1), uint64_t(generate_legal(position, list).count())) << row.why;
    }
}

// Calls the generator without the legality filter. It must leave out moves that ignore the check
// by itself, rather than depend on the filter to remove them.
TEST(MoveGen, EvasionsOnlyResolveTheCheck) {
    // Knight check: every non-king move captures the knight.
    ASSERT_EQ(set_from_fen(position, game_history, "4k3/8/8/8/8/3n4/2B1P3/R3K2R w KQ - 0 1"), 0);
    MoveList list;
    generate_evasions<white>(position, list);
    for (Move m : list) {
        // King moves are exempt because they answer the check by leaving the square. A knight's
        // check cannot be blocked, so for the other pieces d3 is the only useful target, reached
        // here by c2d3 and e2d3.
        if (move_from(m) != SQ_E1) {
            EXPECT_EQ(move_to(m), square_named("d3")) << move_to_text(m);
        }
    }
    // Double check: nothing but the king.
    ASSERT_EQ(set_from_fen(position, game_history, "4k3/8/8/8/8/3n4/5N2/4K2r w - - 0 1"), 0);
    // Drops the moves of the first position. A c2d3 still in the list would fail the king-only
    // loop below.
    list.clear();
    generate_evasions<white>(position, list);
    // An empty list would pass the loop that follows without a single comparison, so the king's
    // own moves are required first.
    EXPECT_GT(list.count(), 0);
    for (Move m : list) EXPECT_EQ(move_from(m), SQ_E1) << move_to_text(m);
}

// A stress case for the size of move storage: 218 moves leave 38 entries free in the buffers of
// 256 used in this file. The count is checked both by writing the list and by perft's counting.
TEST(MoveGen, MostMovesInOnePosition) {
    ASSERT_EQ(set_from_fen(position, game_history, "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1"),
              0);
    MoveList list;
    EXPECT_EQ(generate_legal(position, list).count(), 218);
    EXPECT_EQ(perft(position, 1), 218u);
}

// Each row pairs a move with a position it may not come from. To be accepted, the move needs a
// piece of the side to move on its origin, a path open for that piece, a flag that fits the target
// and, in check, an answer to the check.
TEST(MoveGen, IsPseudoLegalCases) {
    struct Row {
        const char* fen;
        Move move;
        bool expected;
        const char* why;
    };
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    // The bishop on a5 checks along b4, c3 and d2. So c2c3 blocks while c2c4 jumps past the line,
    // h5a5 captures along the empty fifth rank, and e1d2 stays on the line.
    const char* bishop_check = "4k3/8/8/b6R/8/8/1PP5/1N2K3 w - - 0 1";
    // Many rows come in pairs that change one thing, usually the flag: e2e4 is accepted as a
    // double step and refused as a quiet move, and e2e3 the other way round. A test that looked
    // only at the squares would accept both of each pair.
    const Row rows[] = {
        {start, move_named("g1", "f3", quiet), true, "ordinary knight move"},
        {start, move_named("g1", "f3", capture), false, "capture onto an empty square"},
        {start, move_named("a1", "a2", quiet), false, "onto an own piece"},
        {start, move_named("e7", "e5", double_push), false, "piece of the wrong colour"},
        {start, move_named("e3", "e4", quiet), false, "empty from square"},
        {start, move_named("e2", "e4", double_push), true, "double step"},
        {start, move_named("f1", "c4", quiet), false, "bishop blocked"},
        {start, move_named("e1", "g1", king_castle), false, "castling through pieces"},
        {kiwipete, move_named("e5", "f7", capture), true, "knight capture"},
        {kiwipete, move_named("e5", "f7", quiet), false, "quiet move onto a piece"},
        {kiwipete, move_named("e1", "g1", king_castle), true, "castling"},
        {kiwipete, move_named("e1", "c1", queen_castle), true, "castling queen side"},
        {kiwipete, move_named("d5", "e6", capture), true, "pawn capture"},
        {kiwipete, move_named("d5", "c6", capture), false, "pawn capture of nothing"},
        {kiwipete, move_named("d5", "d6", quiet), true, "pawn push"},
        {kiwipete, move_named("e4", "e5", quiet), false, "pawn push onto a piece"},
        {kiwipete, move_named("a2", "a4", double_push), true, "double step"},
        {kiwipete, move_named("b2", "b4", double_push), false, "double step blocked"},
        {kiwipete, move_named("f3", "f6", capture), true, "queen capture"},
        {kiwipete, move_named("f3", "f7", capture), false, "queen through a piece"},
        {kiwipete, move_named("e2", "a6", capture), true, "bishop capture"},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", move_named("a7", "a8", quiet), false, "promotion without flag"},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", move_named("a7", "a8", promo_knight), true, "promotion"},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", move_named("a7", "b8", promo_capture_queen), false,
         "promotion capture of nothing"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", move_named("e5", "d6", en_passant), true, "en passant"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", move_named("e5", "d6", en_passant), false,
         "en passant without square"},
        {bishop_check, move_named("c2", "c3", quiet), true, "blocks the check"},
        {bishop_check, move_named("c2", "c4", double_push), false, "does not block"},
        {bishop_check, move_named("h5", "a5", capture), true, "captures the checker"},
        {bishop_check, move_named("h5", "h6", quiet), false, "ignores the check"},
        {bishop_check, move_named("e1", "d2", quiet), false, "king onto the checking line"},
        {bishop_check, move_named("e1", "f2", quiet), true, "king off the line"},
        {"4k3/8/8/8/8/3n4/5N2/4K2r w - - 0 1", move_named("f2", "d3", capture), false, "double check"},
        {"4k3/8/8/8/8/3n4/5N2/4K2r w - - 0 1", move_named("e1", "e2", quiet), true, "double check, king"},
        // Moves of other positions, as a table entry of another key gives them:
        // the flag must fit the piece that stands on the square here.
        {"4k3/8/8/1p6/8/8/8/4K3 b - - 0 1", move_named("b5", "b3", quiet), false,
         "a rook's quiet two squares, made by a pawn"},
        {"4k3/8/8/1p6/8/8/8/4K3 b - - 0 1", move_named("b5", "b3", double_push), false,
         "double step off the starting rank"},
        {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", move_named("e3", "e5", double_push), false,
         "white double step off the starting rank"},
        {start, move_named("e2", "e4", quiet), false, "double step without its flag"},
        {start, move_named("e2", "e3", double_push), false, "single step with the double-step flag"},
        {start, move_named("e2", "e3", quiet), true, "single step"},
        {start, move_named("g1", "f3", double_push), false, "knight with the double-step flag"},
        {start, move_named("g1", "f3", 6), false, "unused flag 6"},
        {start, move_named("g1", "f3", 7), false, "unused flag 7"},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(set_from_fen(position, game_history, row.fen), 0) << row.why;
        EXPECT_EQ(is_pseudo_legal(position, row.move), row.expected) << row.why;
    }
}

// Along random games, the stored-move test agrees with generation for
// random values and, at some plies, for every 16-bit value: a stored move may
// be any move of any other position.
TEST(MoveGen, IsPseudoLegalAgreesWithGeneration) {
    const char* fens[] = {
        "startpos",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1",
        "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
    };
    // One generator supplies both the sampled moves and the moves of the games, so changing the
    // number of samples also changes which positions the later plies reach.
    std::mt19937 rng(99);
    static BoardState states[80];
    for (const char* fen : fens) {
        for (int game = 0; game < 6; ++game) {
            ASSERT_EQ(set_from_fen(position, game_history, fen), 0);
            for (int ply = 0; ply < 80; ++ply) {
                const Color us = position.side_to_move;
                // Built anew at each ply from the position as it stands, and used only until the
                // move at the end of the loop body changes that position.
                const StoredMoveOracle oracle(position);
                // Generated moves are tried first because random values rarely hit one. The
                // expected answer still comes from accepts, so both sides go through the same
                // comparison as the random values.
                for (Move m : oracle.generated())
                    ASSERT_EQ(is_pseudo_legal(position, m), oracle.accepts(m))
                        << position_to_fen(position) << " " << move_to_text(m);

                // Not empty, because the side to move has at least its king. The remainder by
                // popcount below depends on that.
                const Bitboard own = position.occupancy[us];
                // Even rounds take any origin, including empty squares and enemy pieces; odd
                // rounds take an own piece, which gets past the first tests far more often.
                for (int i = 0; i < 400; ++i) {
                    Square from = rng() % 64;
                    if (i % 2) {  // mostly moves of our own pieces
                        Bitboard b = own;
                        // Each step clears the lowest set bit. The number of steps is at most
                        // popcount - 1, so one bit is left: with pieces on 52, 53 and 60, two
                        // steps leave 60.
                        for (int skip = rng() % popcount(own); skip > 0; --skip) b &= b - 1;
                        from = lowest_square(b);
                    }
                    // The flag is drawn from all sixteen values, so unused ones such as 6 and 7
                    // occur as well, with no regard to the piece on the origin.
                    const Move m = build_move(from, rng() % 64, rng() % 16);
                    // A value whose two squares are equal is not a move, so the two sides are not
                    // compared on it. The full sweep below makes the same exception.
                    if (move_from(m) == move_to(m)) continue;
                    ASSERT_EQ(is_pseudo_legal(position, m), oracle.accepts(m))
                        << position_to_fen(position) << " " << move_to_text(m) << " flag " << move_flag(m);
                }
                // Every 16-bit value, every tenth ply of the first game.
                if (game == 0 && ply % 10 == 0)
                    for (int value = 1; value < 65536; ++value) {
                        const Move m = Move(value);
                        if (move_from(m) == move_to(m)) continue;
                        ASSERT_EQ(is_pseudo_legal(position, m), oracle.accepts(m))
                            << position_to_fen(position) << " " << move_to_text(m) << " flag "
                            << move_flag(m);
                    }

                MoveList legal;
                generate_legal(position, legal);
                // Ends the game at mate or stalemate, after the last position has been compared
                // and before a remainder by zero could be taken.
                if (legal.count() == 0) break;
                make_move(position, legal.moves[rng() % legal.count()], states[ply]);
            }
        }
    }
}

}  // namespace
