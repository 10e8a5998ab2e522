// netbuild: writes the bootstrap network parameter block.
//
// The engine evaluates positions with a king-bucketed network (1024 hidden
// neurons per perspective, squared clipped activation, output layer chosen by
// piece count). Until a trained network exists the engine embeds this
// constructed one: it is not trained, it expresses a material and
// piece-square evaluation, tapered between middlegame and endgame by the
// output bucket, exactly through the network's own integer arithmetic.
//
// The construction
// ----------------
// Output of the network for side to move "us" and the other side "them"
// (a = clamp(acc, 0, 255), w = output weight of bucket b):
//
//     sum  = sum_i a_us[i]^2 * w[b][0][i] + a_them[i]^2 * w[b][1][i]
//     eval = (sum / 255 + bias[b]) * 400 / 16320
//
// Linear pairs. Take two neurons, "up" with bias 0 and "down" with bias 255,
// whose feature rows are +v and -v. For a position in which the perspective's
// pieces add up to x = sum of v over its pieces, and 0 <= x <= 255, neither
// neuron clips and the activations are x and 255 - x. With output weights
// +w (up) and -w (down) on the side-to-move half and -w, +w on the other half:
//
//     w * (x^2 - (255 - x)^2) - w * (y^2 - (255 - y)^2) = 510 * w * (x - y)
//
// where y is the same sum for the other side. The constant -65025 * w cancels
// between the halves, so a pair contributes exactly 510 * w * (x - y): linear
// in the material and placement of each side, and a multiple of 255, so the
// division by 255 is exact. Rows are non-zero only for the perspective's own
// pieces (relative pieces 0..5); each half therefore scores one side, and the
// output compares "us" with "them". The evaluation of a colour-mirrored
// position with the other side to move is therefore identical by construction.
//
// Values. For every own piece type and relative square there is a
// middlegame value Vmg and an endgame value Veg in centipawns (material plus a
// piece-square term, the king carrying a constant +60 so every value is
// positive; one king per side makes the constant cancel). Each is turned into
// an integer U = round(V * 102 / 35) and written as U = 18 * C + 2 * F + G
// (0 <= F <= 8, 0 <= G <= 1); C is spread as evenly as possible over 16
// "coarse" pairs, F goes to one "fine" pair and G to another. Each group
// (middlegame, endgame) has its own 18 pairs. In output bucket b
// (b = (pieces - 2) / 4, 0..7) the middlegame pairs have output weights
// 18b (coarse), 2b, b and the endgame pairs 18(7-b), 2(7-b), (7-b), so
//
//     sum / 255 = 2 * (b * dUmg + (7 - b) * dUeg)      (dU: us minus them)
//     eval     ~= (b * dVmg + (7 - b) * dVeg) / 7 + TEMPO
//
// because 2 * 400 / 16320 * 102 / 35 = 1 / 7. The output bias 40.8 * TEMPO
// (= 816) gives the side to move a bonus of TEMPO = 20 centipawns in every
// bucket. Output weights are at most 18 * 7 = 126, within the |w| <= 128 that
// the 16-bit product of the output layer requires.
//
// Worst-case bound (no lane wraps, no linear-pair neuron clips). A side has
// at most 16 pieces, one of them its king. Every coarse or fine row value v
// of a non-king piece is at most NON_KING_ROW_LIMIT = 16 and every king row
// value at most KING_ROW_LIMIT = 15 (the tool checks both and refuses to
// write a block that breaks them; the tables below give at most 10 and 1).
// Hence 0 <= x <= 15 * 16 + 15 = 255 for every pair in every position with
// at most 16 pieces per side: the up neuron's accumulator is x and the down
// neuron's 255 - x, both inside 0..255, so nothing clips and the pair is
// exactly linear. Feature weights lie in -16..16 and the accumulator lanes
// in 0..255, far from the int16 limits.
//
// Twin neurons. The 952 neurons not used by linear pairs form 476 twins: two
// neurons with the same bias (64..192) and the same pseudo-random feature
// rows (-6..6, a different row for every bucket, perspective-relative piece
// and square) and opposite output weights (+w and -w, |w| <= 128, random per
// bucket and half). Twins always hold the same accumulator value, so they
// add exactly zero to the output whatever they hold. They make every row of
// every king bucket distinct and every lane of the output layer live, which
// lets the accumulator and evaluation tests detect a row taken from the
// wrong bucket, perspective, mirror or lane, and they give the block the
// cost profile of a trained network. Their lanes stay within
// 192 + 32 * 6 = 384 in magnitude for any position with up to 32 pieces.
//
// Rows that can never be active are zero for every neuron: pawns of either
// colour on relative ranks 1 and 8, the own king on files e..h (the
// perspective is mirrored so that its king always stands on files a..d) and
// the own king on squares that belong to another king bucket.
//
// Neurons are assigned to pairs and twins through a fixed pseudo-random
// permutation, so the linear pairs are spread over the whole layer.
// Everything is drawn from a fixed-seed splitmix64 generator: the output is
// the same byte for byte on every run and platform.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/splitmix64.h"
#include "nnue/network.h"
#include "nnue/scalar_evaluate.h"
#include "tools/arguments/arguments.h"
#include "tools/output/output_file.h"

namespace {

constexpr int TEMPO = 20;
constexpr int KING_OFFSET = 60;
constexpr int COARSE_PAIRS = 16;
constexpr int PAIRS_PER_GROUP = COARSE_PAIRS + 2;  // + fine (x2) and fine (x1)
constexpr int GROUPS = 2;  // middlegame, endgame
constexpr int LINEAR_NEURONS = GROUPS * PAIRS_PER_GROUP * 2;
constexpr int NON_KING_ROW_LIMIT = 16;
constexpr int KING_ROW_LIMIT = 15;
constexpr int TWIN_ROW_RANGE = 6;
constexpr uint64_t SEED = 0x51C0FFEE2024ULL;

// Material in centipawns: pawn, knight, bishop, rook, queen, king.
constexpr int MATERIAL_MG[6] = {100, 320, 330, 500, 900, 0};
constexpr int MATERIAL_EG[6] = {115, 300, 320, 520, 930, 0};

// Piece-square terms in centipawns, drawn from the side's own point of view:
// the first line is its 8th rank, the last line its own back rank. Every
// table is symmetric by file, which keeps the values consistent with the
// file mirroring of the input features.
using Table = std::array<int, 64>;

constexpr Table PAWN_MG = {
    0,  0,  0, 0, 0,  0,  0,  0,  45, 45, 45, 45, 45, 45, 45, 45, 20, 20, 25, 30, 30, 25,
    20, 20, 8, 8, 12, 22, 22, 12, 8,  8,  2,  2,  6,  16, 16, 6,  2,  2,  2,  0,  2,  6,
    6,  2,  0, 2, 4,  4,  0,  -8, -8, 0,  4,  4,  0,  0,  0,  0,  0,  0,  0,  0,
};
constexpr Table PAWN_EG = {
    0,  0,  0,  0,  0,  0,  0,  0,  80, 80, 80, 80, 80, 80, 80, 80, 50, 50, 50, 50, 50, 50,
    50, 50, 30, 30, 30, 30, 30, 30, 30, 30, 16, 16, 16, 16, 16, 16, 16, 16, 6,  6,  6,  6,
    6,  6,  6,  6,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};
// Knights want the centre and lose much of their reach on the rim.
constexpr Table KNIGHT = {
    -45, -30, -20, -20, -20, -20, -30, -45, -30, -10, 0,   5,   5,   0,   -10, -30,
    -20, 5,   15,  20,  20,  15,  5,   -20, -20, 5,   18,  25,  25,  18,  5,   -20,
    -20, 0,   15,  20,  20,  15,  0,   -20, -25, 0,   10,  12,  12,  10,  0,   -25,
    -30, -15, 0,   2,   2,   0,   -15, -30, -45, -30, -22, -20, -20, -22, -30, -45,
};
constexpr Table BISHOP = {
    -15, -10, -10, -10, -10, -10, -10, -15, -10, 0,   0,   0,   0,   0,   0,   -10,
    -10, 0,   5,   10,  10,  5,   0,   -10, -10, 5,   5,   10,  10,  5,   5,   -10,
    -10, 0,   10,  12,  12,  10,  0,   -10, -10, 10,  10,  10,  10,  10,  10,  -10,
    -10, 8,   0,   0,   0,   0,   8,   -10, -15, -10, -12, -10, -10, -12, -10, -15,
};
// Rooks: the 7th rank; in the middlegame the central files of the back rank.
constexpr Table ROOK_MG = {
    0, 0,  0,  0,  0,  0, 0, 0, 15, 20, 20, 20, 20, 20, 20, 15, -5, 0,  0,  0,  0, 0,
    0, -5, -5, 0,  0,  0, 0, 0, 0,  -5, -5, 0,  0,  0,  0,  0,  0,  -5, -5, 0,  0, 0,
    0, 0,  0,  -5, -5, 0, 0, 0, 0,  0,  0,  -5, -2, 0,  3,  6,  6,  3,  0,  -2,
};
constexpr Table ROOK_EG = {
    0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
constexpr Table QUEEN_MG = {
    -15, -10, -10, -5,  -5,  -10, -10, -15, -10, 0,  0,  0,   0,   0,   0,   -10, -10, 0,   5,   5,   5, 5,
    0,   -10, -5,  0,   5,   5,   5,   5,   0,   -5, -5, 0,   5,   5,   5,   5,   0,   -5,  -10, 0,   5, 5,
    5,   5,   0,   -10, -10, 0,   0,   0,   0,   0,  0,  -10, -15, -10, -10, -5,  -5,  -10, -10, -15,
};
constexpr Table QUEEN_EG = {
    -20, -10, -10, -5,  -5,  -10, -10, -20, -10, 0,  5,  5,   5,   5,   0,   -10, -10, 5,   10,  12,  12, 10,
    5,   -10, -5,  5,   12,  15,  15,  12,  5,   -5, -5, 5,   12,  15,  15,  12,  5,   -5,  -10, 5,   10, 12,
    12,  10,  5,   -10, -10, 0,   5,   5,   5,   5,  0,  -10, -20, -10, -10, -5,  -5,  -10, -10, -20,
};
// The king shelters behind its pawns in the middlegame and walks to the
// centre in the endgame.
constexpr Table KING_MG = {
    -50, -50, -50, -50, -50, -50, -50, -50, -50, -50, -50, -50, -50, -50, -50, -50,
    -45, -45, -45, -45, -45, -45, -45, -45, -40, -40, -40, -40, -40, -40, -40, -40,
    -35, -35, -40, -45, -45, -40, -35, -35, -20, -25, -30, -35, -35, -30, -25, -20,
    5,   5,   -10, -20, -20, -10, 5,   5,   20,  30,  10,  0,   0,   10,  30,  20,
};
constexpr Table KING_EG = {
    -40, -25, -15, -10, -10, -15, -25, -40, -25, -5,  5,   10,  10,  5,   -5,  -25,
    -15, 5,   20,  25,  25,  20,  5,   -15, -10, 10,  25,  35,  35,  25,  10,  -10,
    -10, 10,  25,  35,  35,  25,  10,  -10, -15, 5,   20,  25,  25,  20,  5,   -15,
    -25, -5,  5,   10,  10,  5,   -5,  -25, -40, -25, -15, -10, -10, -15, -25, -40,
};

const Table* const PST_MG[6] = {&PAWN_MG, &KNIGHT, &BISHOP, &ROOK_MG, &QUEEN_MG, &KING_MG};
const Table* const PST_EG[6] = {&PAWN_EG, &KNIGHT, &BISHOP, &ROOK_EG, &QUEEN_EG, &KING_EG};

// Relative square (8 * relative rank + file, rank 0 = own back rank) to the
// index of the drawn tables above (first line = 8th rank).
int table_index(int relative_square) { return 8 * (7 - relative_square / 8) + relative_square % 8; }

// Value in centipawns of an own piece of type `type` on `relative_square`.
int piece_value(int group, int type, int relative_square) {
    const Table& table = *(group == 0 ? PST_MG : PST_EG)[type];
    const int material = (group == 0 ? MATERIAL_MG : MATERIAL_EG)[type];
    return material + table[table_index(relative_square)] + (type == 5 ? KING_OFFSET : 0);
}

// Centipawns to the integer that the pair rows carry: V * 102 / 35 rounded
// (2 * 400 / 16320 * 102 / 35 = 1 / 7, see the header comment).
int to_units(int centipawns) { return (204 * centipawns + 35) / 70; }

// Uniform enough for a weight pattern: lo..hi inclusive.
int random_range(SplitMix64& random, int lo, int hi) {
    return lo + int(random.next() % uint64_t(hi - lo + 1));
}

// Whether the row (bucket, relative piece, relative square) can ever be active.
bool row_can_be_active(int bucket, int relative_piece, int relative_square) {
    const int rank = relative_square / 8;
    if (relative_piece % 6 == 0 && (rank == 0 || rank == 7)) return false;
    if (relative_piece == 5) {
        if (relative_square % 8 >= 4) return false;
        if (king_bucket_table[relative_square] != bucket) return false;
    }
    return true;
}

struct LinearPair {
    int up;
    int down;
};

std::string help_text() {
    char text[2048];
    std::snprintf(text, sizeof text,
                  "usage: netbuild OUTPUT.bin\n"
                  "\n"
                  "Writes the bootstrap network parameter block (%zu bytes) to OUTPUT.bin.\n"
                  "\n"
                  "The block is constructed, not trained: pairs of neurons (bias 0 and\n"
                  "bias 255, rows +v and -v, output weights +w and -w) are exactly linear\n"
                  "while each side has at most 16 pieces, and carry a material and\n"
                  "piece-square evaluation tapered between middlegame and endgame by the\n"
                  "output bucket, plus a %d centipawn bonus for the side to move. The other\n"
                  "neurons are twins with identical pseudo-random rows and opposite output\n"
                  "weights, which add exactly zero to the output. The output is the same\n"
                  "byte for byte on every run. See the comment at the top of netbuild.cpp.\n",
                  sizeof(NetworkParameters), TEMPO);
    return text;
}

// The network's output for a placement given as the board field of a FEN
// text, by the engine's own integer arithmetic (nnue/scalar_evaluate.h).
// Used to print a few reference evaluations.
int reference_eval(const NetworkParameters& net, const std::string& placement, bool black_to_move) {
    Piece board[64];
    int square = 0;
    for (char c : placement) {
        if (c == '/') continue;
        if (c >= '1' && c <= '8') {
            for (int k = 0; k < c - '0'; ++k) board[square++] = no_piece;
            continue;
        }
        board[square++] = Piece(std::strchr(PIECE_LETTERS, c) - PIECE_LETTERS);
    }
    return scalar_evaluate(net, board, black_to_move ? black : white);
}

}  // namespace

int main(int argc, char** argv) {
    std::string output_path;
    arguments::Parser parser("netbuild", help_text());
    parser.positional_text("OUTPUT.bin", output_path, true);
    parser.parse(argc, argv);
    arguments::require_output_file("OUTPUT.bin", output_path);

    auto net = std::make_unique<NetworkParameters>();
    std::memset(net.get(), 0, sizeof(NetworkParameters));
    SplitMix64 random{SEED};

    // Spread the linear pairs over the layer with a fixed permutation.
    std::array<int, HIDDEN_SIZE> neuron;
    for (int i = 0; i < HIDDEN_SIZE; ++i) neuron[i] = i;
    for (int i = HIDDEN_SIZE - 1; i > 0; --i) std::swap(neuron[i], neuron[random.next() % (i + 1)]);
    LinearPair pairs[GROUPS][PAIRS_PER_GROUP];
    int next_neuron = 0;
    for (auto& group : pairs)
        for (auto& pair : group) {
            pair.up = neuron[next_neuron++];
            pair.down = neuron[next_neuron++];
        }

    // Linear pairs: rows, biases and output weights.
    std::printf("netbuild: linear pairs (%d neurons): material and piece-square values\n", LINEAR_NEURONS);
    int max_row[2] = {0, 0};  // [0] non-king pieces, [1] king
    for (int group = 0; group < GROUPS; ++group) {
        for (int type = 0; type < 6; ++type) {
            for (int relative_square = 0; relative_square < 64; ++relative_square) {
                const int units = to_units(piece_value(group, type, relative_square));
                const int coarse = units / 18, fine = (units % 18) / 2, finest = units % 2;
                int values[PAIRS_PER_GROUP];
                for (int j = 0; j < COARSE_PAIRS; ++j)
                    values[j] = coarse / COARSE_PAIRS + (j < coarse % COARSE_PAIRS ? 1 : 0);
                values[COARSE_PAIRS] = fine;
                values[COARSE_PAIRS + 1] = finest;
                for (int bucket = 0; bucket < KING_BUCKET_COUNT; ++bucket) {
                    if (!row_can_be_active(bucket, type, relative_square)) continue;
                    int16_t* row = net->feature_weights[bucket][type * 64 + relative_square];
                    for (int j = 0; j < PAIRS_PER_GROUP; ++j) {
                        row[pairs[group][j].up] = int16_t(values[j]);
                        row[pairs[group][j].down] = int16_t(-values[j]);
                        int& limit = max_row[type == 5 ? 1 : 0];
                        if (values[j] > limit) limit = values[j];
                    }
                }
            }
        }
        for (int j = 0; j < PAIRS_PER_GROUP; ++j) {
            net->feature_biases[pairs[group][j].up] = 0;
            net->feature_biases[pairs[group][j].down] = QA;
        }
        for (int b = 0; b < OUTPUT_BUCKET_COUNT; ++b) {
            const int phase = group == 0 ? b : 7 - b;
            for (int j = 0; j < PAIRS_PER_GROUP; ++j) {
                const int w = phase * (j < COARSE_PAIRS ? 18 : j == COARSE_PAIRS ? 2 : 1);
                net->output_weights[b][0][pairs[group][j].up] = int16_t(w);
                net->output_weights[b][0][pairs[group][j].down] = int16_t(-w);
                net->output_weights[b][1][pairs[group][j].up] = int16_t(-w);
                net->output_weights[b][1][pairs[group][j].down] = int16_t(w);
            }
        }
    }
    const int worst_case = 15 * max_row[0] + max_row[1];
    std::printf(
        "netbuild: largest row value %d (other pieces), %d (king); worst-case pair input "
        "15 * %d + %d = %d of 255\n",
        max_row[0], max_row[1], max_row[0], max_row[1], worst_case);
    if (max_row[0] > NON_KING_ROW_LIMIT || max_row[1] > KING_ROW_LIMIT || worst_case > QA) {
        std::fprintf(stderr, "netbuild: the tables break the linear-pair bound; nothing written\n");
        return 1;
    }
    for (int b = 0; b < OUTPUT_BUCKET_COUNT; ++b)
        net->output_biases[b] = int16_t(TEMPO * QA * QB / EVAL_SCALE);

    // Twins on the remaining neurons.
    const int twin_count = (HIDDEN_SIZE - LINEAR_NEURONS) / 2;
    std::printf("netbuild: %d twin pairs (%d neurons), rows for %d buckets\n", twin_count, 2 * twin_count,
                KING_BUCKET_COUNT);
    for (int t = 0; t < twin_count; ++t) {
        const int first = neuron[LINEAR_NEURONS + 2 * t], second = neuron[LINEAR_NEURONS + 2 * t + 1];
        const int bias = random_range(random, 64, 192);
        net->feature_biases[first] = net->feature_biases[second] = int16_t(bias);
        for (int bucket = 0; bucket < KING_BUCKET_COUNT; ++bucket)
            for (int feature = 0; feature < FEATURES_PER_BUCKET; ++feature) {
                const int value = random_range(random, -TWIN_ROW_RANGE, TWIN_ROW_RANGE);
                if (!row_can_be_active(bucket, feature / 64, feature % 64)) continue;
                net->feature_weights[bucket][feature][first] = int16_t(value);
                net->feature_weights[bucket][feature][second] = int16_t(value);
            }
        for (int b = 0; b < OUTPUT_BUCKET_COUNT; ++b)
            for (int half = 0; half < 2; ++half) {
                int w = random_range(random, -QB * 2, QB * 2 - 1);
                if (w >= 0) ++w;  // -128..-1, 1..128
                net->output_weights[b][half][first] = int16_t(w);
                net->output_weights[b][half][second] = int16_t(-w);
            }
    }

    struct Sample {
        const char* name;
        const char* placement;
        bool black_to_move;
    };
    const Sample samples[] = {
        {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", false},
        {"white a queen up", "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", false},
        {"white a pawn up (e7 missing)", "rnbqkbnr/pppp1ppp/8/8/8/8/PPPPPPPP/RNBQKBNR", false},
        {"knight e5 / knight a5", "4k3/8/8/4N3/8/8/8/4K3", false},
        {"knight a5", "4k3/8/8/N7/8/8/8/4K3", false},
        {"same, black to move", "4k3/8/8/N7/8/8/8/4K3", true},
    };
    for (const Sample& s : samples)
        std::printf("netbuild: %-30s %s %s: %+d\n", s.name, s.placement, s.black_to_move ? "b" : "w",
                    reference_eval(*net, s.placement, s.black_to_move));

    // Little-endian 16-bit values, in the order of the structure.
    const int16_t* values = reinterpret_cast<const int16_t*>(net.get());
    const size_t count = sizeof(NetworkParameters) / sizeof(int16_t);
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[2 * count]);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t v = uint16_t(values[i]);
        bytes[2 * i] = uint8_t(v & 0xFF);
        bytes[2 * i + 1] = uint8_t(v >> 8);
    }
    output::OutputFile file;
    if (!file.open(output_path) || !file.write(bytes.get(), 2 * count) || !file.commit()) {
        std::fprintf(stderr, "netbuild: %s\n", file.error().c_str());
        return output::finish_standard_output(1, "netbuild");
    }
    std::printf("netbuild: wrote %zu bytes to %s\n", 2 * count, output_path.c_str());
    return output::finish_standard_output(0, "netbuild");
}
