// The "position" command as a GUI uses it, seen through "d" (the matching
// of move texts against the legal moves is tested in
// tests/core/notation_test.cpp).
#include "uci/position_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/position.h"
#include "nnue/accumulator.h"
#include "nnue/evaluate.h"
#include "search/tt.h"
#include "tests/test_helpers.h"
#include "tests/uci/uci_dialogue.h"
#include "uci/startup.h"

namespace {

const std::string START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
const std::string AFTER_D4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1";
const std::string AFTER_E4_E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
const std::string PROMOTION_FEN = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1";

TEST(PositionCommand, StartPositionBoardIsExactlyTenLines) {
    EngineProcess engine;
    skip_banner(engine);
    const std::vector<std::string> expected = {
        "   a b c d e f g h",  "8  r n b q k b n r ", "7  p p p p p p p p ", "6  . . . . . . . . ",
        "5  . . . . . . . . ", "4  . . . . . . . . ", "3  . . . . . . . . ", "2  P P P P P P P P ",
        "1  R N B Q K B N R ", "FEN: " + START_FEN,
    };
    // Right after start-up, and again after an explicit "position startpos".
    EXPECT_EQ(converse(engine, {"d"}), expected);
    EXPECT_EQ(converse(engine, {"position startpos moves e2e4", "position startpos", "d"}), expected);
}

TEST(PositionCommand, CuttingRulesAndMoveLists) {
    struct Case {
        std::vector<std::string> commands;
        std::string fen;
    };
    const Case cases[] = {
        {{"position startpos moves e2e4 e7e5 g1f3"},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        // An illegal text is skipped, the rest of the list is still played.
        {{"position startpos moves e2e4 e2e4 e7e5"}, AFTER_E4_E5},
        {{"position startpos moves E2E4"}, AFTER_E4},
        {{"position startpos moves e2e4 moves e7e5"}, AFTER_E4_E5},
        {{"position startpos moves e2e4 e7e5x e2 e7e5"}, AFTER_E4_E5},
        {{"position startpos moves e2e4", "position startposition"}, START_FEN},
        // "moves" without a following space is no move list.
        {{"position startpos moves e2e4", "position startpos moves"}, START_FEN},
        // Texts that are not a start position or a FEN change nothing.
        {{"position startpos moves d2d4", "position"}, AFTER_D4},
        {{"position startpos moves d2d4", "position fen moves e2e4"}, AFTER_D4},
        {{"position startpos moves d2d4", "position fen 8/8/8/8 w - - 0 1 moves e2e4"}, AFTER_D4},
        {{"position startpos moves d2d4", "position Startpos moves e2e4"}, AFTER_D4},
        {{"position startpos moves d2d4", "position FEN " + START_FEN}, AFTER_D4},
        // The keyword is case-sensitive: "Moves" ends up after the FEN's
        // clocks, where the parser stops reading.
        {{"position startpos moves d2d4", "position fen " + START_FEN + " Moves e2e4"}, START_FEN},
        {{"position startpos moves d2d4", "position fen " + START_FEN + " moves e2e4"}, AFTER_E4},
        {{"position startpos moves d2d4", "position fen " + START_FEN}, START_FEN},
        // Promotions: four characters play the queen, five choose the piece,
        // anything else is skipped.
        {{"position fen " + PROMOTION_FEN + " moves a7a8"}, "Q3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {{"position fen " + PROMOTION_FEN + " moves a7a8n"}, "N3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {{"position fen " + PROMOTION_FEN + " moves a7a8R"}, "R3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {{"position fen " + PROMOTION_FEN + " moves a7a8x"}, PROMOTION_FEN},
        {{"position fen " + PROMOTION_FEN + " moves a7a8k"}, PROMOTION_FEN},
        {{"position fen rn2k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7a8b"}, "Bn2k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {{"position fen rn2k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8q"}, "rn2k3/1P6/8/8/8/8/8/4K3 w - - 0 1"},
        // Castling is the king's own move; en passant needs no mark.
        {{"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1"},
         "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4"},
        {{"position startpos moves e2e4 a7a6 e4e5 d7d5"},
         "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
        {{"position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6"},
         "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
        // The move number of a FEN is kept and goes up after each black move.
        {{"position fen 8/8/8/8/8/8/8/K6k w - - 12 40"}, "8/8/8/8/8/8/8/K6k w - - 12 40"},
        {{"position fen 8/8/8/8/8/8/8/K6k b - - 12 40 moves h1g1"}, "8/8/8/8/8/8/8/K5k1 w - - 13 41"},
        {{"position fen 8/8/8/8/8/8/8/K6k b - - 12 40 moves h1g1 a1b1"}, "8/8/8/8/8/8/8/1K4k1 b - - 14 41"},
        {{"position fen 8/8/8/8/8/8/8/K6k b - - 12 40 moves h1g1", "position startpos"}, START_FEN},
    };
    EngineProcess engine;
    skip_banner(engine);
    for (const Case& c : cases) {
        EXPECT_EQ(fen_after(engine, c.commands), c.fen) << "last command: " << c.commands.back();
    }
}

TEST(PositionCommand, InvalidFenLeavesBoardAndGeneration) {
    handle_position("startpos moves e2e4");
    const uint8_t generation = tt_generation;
    const size_t history = engine_state().game_history.size();
    handle_position("fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves d7d5");
    EXPECT_EQ(tt_generation, generation);
    EXPECT_EQ(engine_state().game_history.size(), history);
    EXPECT_EQ(engine_state().position.side_to_move, black);
}

// After every command the engine's accumulators are those of its position,
// whether the command set a new one or changed nothing; "eval" reads them.
TEST(PositionCommand, AccumulatorsDescribeThePositionAfterEveryCommand) {
    struct Row {
        std::vector<std::string> commands;
        const char* why;
    };
    const Row rows[] = {
        {{"startpos moves e2e4 e7e5"}, "an accepted position with moves"},
        {{"fen " + PROMOTION_FEN}, "an accepted FEN"},
        {{"startpos moves e2e4 e7e5", "fen " + PROMOTION_FEN}, "one accepted position after another"},
        {{"startpos moves e2e4", "fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
         "a rejected FEN leaves the last position"},
        {{"fen " + PROMOTION_FEN + " moves a7a8q", "fen 8/8/8/8 w - - 0 1 moves e2e4"},
         "a rejected FEN with moves"},
        {{"startpos moves d2d4", "nonsense"}, "an unknown argument"},
        {{"startpos moves d2d4", ""}, "no argument"},
    };
    SearchState& state = engine_state();
    const auto fresh = std::make_unique<AccumulatorStack>();
    for (const Row& r : rows) {
        for (const std::string& command : r.commands) handle_position(command);
        reset_accumulators(*fresh, state.position);
        ASSERT_EQ(state.accumulators.count, 1) << r.why;
        EXPECT_EQ(std::memcmp(state.accumulators.entries[0].values, fresh->entries[0].values,
                              sizeof fresh->entries[0].values),
                  0)
            << r.why;
        EXPECT_EQ(evaluate(state.position, state.accumulators), evaluate(state.position, *fresh)) << r.why;
    }
}

TEST(PositionCommand, EvalAfterARejectedPositionIsThatOfTheLastOne) {
    EngineProcess engine;
    skip_banner(engine);
    const std::vector<std::string> accepted = converse(engine, {"position startpos moves e2e4", "eval"});
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].rfind("NNUE evaluation: ", 0), 0u) << accepted[0];
    EXPECT_EQ(converse(engine, {"position fen 8/8/8/8 w - - 0 1", "eval"}), accepted);
    EXPECT_EQ(
        converse(engine, {"position startpos moves e2e4 e7e5", "position fen 8/8/8/8 w - - 0 1", "eval"}),
        converse(engine, {"position startpos moves e2e4 e7e5", "eval"}));
}

TEST(PositionCommand, GenerationAdvancesByFourPerAcceptedPosition) {
    const uint8_t before = tt_generation;
    handle_position("startpos");
    handle_position("startpos");
    EXPECT_EQ(uint8_t(tt_generation - before), 8);
    for (int i = 0; i < 62; ++i) handle_position("startpos moves e2e4");
    EXPECT_EQ(tt_generation, before);  // 64 commands wrap around
    handle_position("");
    handle_position("nonsense");
    EXPECT_EQ(tt_generation, before);
}

TEST(PositionCommand, HistoryHoldsOneStatePerPlayedMove) {
    handle_position("startpos moves e2e4 e7e5 g1f3");
    EXPECT_EQ(engine_state().game_history.size(), 4u);
    handle_position("startpos moves e2e4 e2e4 xx e7e5");
    EXPECT_EQ(engine_state().game_history.size(), 3u);
}

// With UCI_Chess960 on, castling is read and written as the king taking its
// own rook, in standard and in Fischer random positions; off, the FEN keeps
// only the rights standard castling can use, and the king's step is read.
TEST(PositionCommand, Chess960CastlingIsTheKingTakingItsRook) {
    const std::string frc = "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1";
    const std::string italian = "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 ";
    const std::string italian_castled = "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4";
    struct Case {
        bool chess960;
        std::string position;
        std::string fen;
    };
    const Case cases[] = {
        {true, "fen " + frc + " moves e1g1 e8b8", "2kr2r1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 w - - 2 2"},
        {true, "fen " + frc, frc},
        {true, italian + "e1h1", italian_castled},
        {false, italian + "e1g1", italian_castled},
        {false, italian + "e1h1", "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"},
        {false, "fen " + frc + " moves e1g1", "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w - - 0 1"},
    };
    EngineProcess engine;
    skip_banner(engine);
    for (const Case& c : cases) {
        const std::string option =
            std::string("setoption name UCI_Chess960 value ") + (c.chess960 ? "true" : "false");
        EXPECT_EQ(fen_after(engine, {option, "position " + c.position}), c.fen) << c.position;
    }

    // Castling is the only legal move here (the king stays on g1, the rook
    // goes to f1): perft and the search both write it as g1h1.
    const std::string only_castling = "position fen k7/8/b7/8/8/7p/r6P/6KR w K - 0 1";
    EXPECT_EQ(converse(engine, {"setoption name UCI_Chess960 value true", only_castling, "go perft 1"})[0],
              "g1h1: 1");
    engine.send_line("go depth 3");
    const std::string best = engine.read_until("bestmove").back();
    EXPECT_EQ(best.substr(0, best.find(" ponder")), "bestmove g1h1");
    engine.send_line("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 d2d3 g8f6");
    engine.send_line("go perft 1");
    const std::vector<std::string> lines = engine.read_until("Nodes searched");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "e1h1: 1"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "e1g1: 1"), lines.end());
}

}  // namespace
