// The transposition table: mate-score conversion, sizes, always-replace
// stores, clearing, generations and the "hashfull" count.
#include "search/tt.h"

#include <gtest/gtest.h>

#include "tests/search/search_helpers.h"

namespace {

// Checks the table through its free functions and its globals. The table, its size and its
// generation outlive a test, so all tests but the pure score conversion begin with
// fresh_search_state. A slot is picked by tt_slot from the key, or directly by index, and a reader
// knows a hit by comparing the stored key. Generations advance in steps of 4, which leaves the two
// low bits of gen_bound for the bound.
TEST(TranspositionTable, MateScoresAreStoredRelativeToTheNode) {
    struct Row {
        int score, store_ply;
        int stored;
        int read_ply, read;
    };
    // Scores beyond 31871 either way move away from zero by the ply on storing and back on
    // reading: 31990 at ply 5 is stored as 31995, which reads as 31992 at ply 3.
    const Row rows[] = {
        {31990, 5, 31995, 3, 31992},  // a mate found 9 plies below a ply-5 node
        {-31900, 10, -31910, 10, -31900},
        {31871, 7, 31871, 2, 31871},  // the bound itself is not a mate score
        {-31871, 7, -31871, 2, -31871},
        {31872, 1, 31873, 0, 31873},
        {150, 40, 150, 3, 150},
        {0, 99, 0, 1, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(score_to_tt(r.score, r.store_ply), r.stored) << r.score;
        EXPECT_EQ(score_from_tt(r.stored, r.read_ply), r.read) << r.score;
    }
}

TEST(TranspositionTable, BoundTightensTheStaticEvaluation) {
    struct Row {
        int eval, tt_score, bound;
        int expected;
        const char* why;
    };
    const Row rows[] = {
        {100, 300, bound_lower, 300, "the score is at least 300"},
        {100, 300, bound_exact, 300, "the score is 300"},
        {100, 300, bound_upper, 100, "at most 300 says nothing about 100"},
        {100, -50, bound_upper, -50, "the score is at most -50"},
        {100, -50, bound_exact, -50, "the score is -50"},
        {100, -50, bound_lower, 100, "at least -50 says nothing about 100"},
        {100, 100, bound_lower, 100, "equal: nothing to change"},
        {-200, mate_score - 9, bound_lower, mate_score - 9, "a mate found below replaces the evaluation"},
    };
    for (const Row& r : rows) EXPECT_EQ(tt_tightened_eval(r.eval, r.tt_score, r.bound), r.expected) << r.why;
}

TEST(TranspositionTable, StoreWritesEveryField) {
    search_test::fresh_search_state();
    tt_new_search_generation();  // generation 8
    TTSlot* slot = tt_slot(0x123456789ABCDEF0ULL);
    tt_store(slot, 0x123456789ABCDEF0ULL, 31990, 5, -32500, 0x1934, 300, bound_lower);
    EXPECT_EQ(tt_load(slot).key, 0x123456789ABCDEF0ULL);
    EXPECT_EQ(tt_load(slot).score, 31995);
    EXPECT_EQ(tt_load(slot).eval, -32500);
    EXPECT_EQ(tt_load(slot).move, 0x1934);
    EXPECT_EQ(tt_load(slot).depth, 300 & 0xFF);
    EXPECT_EQ(tt_load(slot).gen_bound, 8 + bound_lower);
}

TEST(TranspositionTable, SlotCountFollowsTheSizeInMebibytes) {
    search_test::fresh_search_state();
    const std::pair<int64_t, uint32_t> rows[] = {{1, 65536}, {64, 4194304}, {1024, 67108864}, {16, 1048576}};
    for (auto [mib, slots] : rows) {
        tt_resize(mib);
        EXPECT_EQ(hash_size_mib, uint32_t(mib));
        EXPECT_EQ(tt_entry_count, slots);
        EXPECT_EQ(tt_generation, 4);
        // The last slot is addressable and zero.
        EXPECT_EQ(tt_load(&transposition_table[slots - 1]).key, 0u);
        EXPECT_LT(tt_slot(~0ULL) - transposition_table, int64_t(slots));
    }
}

TEST(TranspositionTable, ResizeIgnoresInvalidSizesAndKeepsContents) {
    search_test::fresh_search_state();
    TTSlot* slot = tt_slot(42);
    tt_store(slot, 42, 7, 0, 0, 0, 3, bound_exact);
    const TTSlot* table = transposition_table;
    for (int64_t mib : {0LL, -5LL, 1025LL, 2048LL, 16LL}) {
        tt_resize(mib);
        EXPECT_EQ(transposition_table, table) << mib;
        EXPECT_EQ(hash_size_mib, 16u) << mib;
        EXPECT_EQ(tt_load(tt_slot(42)).key, 42u) << mib;
    }
}

TEST(TranspositionTable, CollidingKeysOverwriteEachOther) {
    search_test::fresh_search_state();
    // Neighbouring keys map to the same slot under the multiply-shift index.
    const uint64_t first = 0x8000000000000000ULL, second = first + 1;
    ASSERT_EQ(tt_slot(first), tt_slot(second));
    tt_store(tt_slot(first), first, 500, 0, 10, 0x1934, 20, bound_exact);
    tt_store(tt_slot(second), second, -3, 0, 11, 0x0B7E, 1, bound_upper);
    const TTSlot* slot = tt_slot(first);
    EXPECT_NE(tt_load(slot).key, first);  // a probe for the deeper entry now misses
    EXPECT_EQ(tt_load(slot).key, second);
    EXPECT_EQ(tt_load(slot).score, -3);
    EXPECT_EQ(tt_load(slot).depth, 1);
}

TEST(TranspositionTable, ASlotMixedFromTwoStoresMatchesNeitherKey) {
    // Two threads storing into one slot at once can leave the data word of
    // one store with the key word of the other; the key check must then
    // refuse the slot for both positions rather than hand out a score or a
    // move of the wrong one.
    search_test::fresh_search_state();
    const uint64_t first = 0x8000000000000000ULL, second = first + 1;
    TTSlot* slot = tt_slot(first);
    ASSERT_EQ(slot, tt_slot(second));
    tt_store(slot, first, 500, 0, 10, 0x1934, 20, bound_exact);
    const uint64_t first_data = slot->data.load();
    tt_store(slot, second, -3, 0, 11, 0x0B7E, 1, bound_upper);
    const uint64_t second_key_word = slot->checked_key.load();
    slot->data.store(first_data);  // the first store's data, the second's key word
    EXPECT_NE(tt_load(slot).key, first);
    EXPECT_NE(tt_load(slot).key, second);
    tt_store(slot, first, 500, 0, 10, 0x1934, 20, bound_exact);
    slot->checked_key.store(second_key_word);  // and the other way round
    EXPECT_NE(tt_load(slot).key, first);
    EXPECT_NE(tt_load(slot).key, second);
}

TEST(TranspositionTable, HashfullCountsTheCurrentGenerationInTheFirstThousandSlots) {
    search_test::fresh_search_state();
    EXPECT_EQ(tt_hashfull(), 0u);
    // The bound cycles through 0, 1 and 2, so the count must compare generations without those low
    // bits.
    for (int i = 0; i < 1000; ++i) tt_store(&transposition_table[i], i + 1, 0, 0, 0, 0, 1, uint8_t(i % 3));
    tt_store(&transposition_table[1000], 5000, 0, 0, 0, 0, 1, bound_exact);  // not counted
    EXPECT_EQ(tt_hashfull(), 1000u);
    tt_new_search_generation();
    EXPECT_EQ(tt_hashfull(), 0u);
    tt_clear();
    EXPECT_EQ(tt_hashfull(), 0u);
    EXPECT_EQ(tt_generation, 4);
}

TEST(TranspositionTable, GenerationWrapsAfterSixtyFourSteps) {
    search_test::fresh_search_state();
    // 4 + 63 * 4 = 256, which is 0 in eight bits.
    for (int i = 0; i < 63; ++i) tt_new_search_generation();
    EXPECT_EQ(tt_generation, 0);
    // Never-written slots carry generation 0 and now count as used.
    EXPECT_EQ(tt_hashfull(), 1000u);
    tt_new_search_generation();
    EXPECT_EQ(tt_generation, 4);
    EXPECT_EQ(tt_hashfull(), 0u);
}

TEST(TranspositionTable, AllocateUsesTheConfiguredSizeAndZeroes) {
    search_test::fresh_search_state();
    tt_store(tt_slot(99), 99, 1, 0, 1, 1, 1, bound_exact);
    hash_size_mib = 2;
    EXPECT_TRUE(tt_allocate());
    EXPECT_EQ(tt_entry_count, 2u * 65536u);
    EXPECT_EQ(tt_load(tt_slot(99)).key, 0u);
    EXPECT_EQ(tt_generation, 4);
    // Released: the table still points at valid (1 MiB) storage.
    tt_release();
    EXPECT_EQ(tt_entry_count, 65536u);
    EXPECT_EQ(tt_load(tt_slot(~0ULL)).key, 0u);
    search_test::fresh_search_state();
    EXPECT_EQ(tt_entry_count, 16u * 65536u);
}

}  // namespace
