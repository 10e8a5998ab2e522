// The vector lanes mean the same in every build: each operation against its
// scalar meaning (wrapping 16-bit lanes, arithmetic shift, wrapping 32-bit
// sums) on the values where the families could differ.
#include "core/simd.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int N = 64;  // a multiple of every build's LANES
static_assert(N % simd::LANES == 0);

// Every pair of these eight values, a in the outer and b in the inner loop.
constexpr int16_t EDGES[8] = {32767, -32768, -1, 0, 1, 255, -256, -12345};

struct Pairs {
    alignas(64) int16_t a[N];
    alignas(64) int16_t b[N];
    Pairs() {
        for (int i = 0; i < N; ++i) {
            a[i] = EDGES[i / 8];
            b[i] = EDGES[i % 8];
        }
    }
};

int16_t wrap16(int32_t x) { return int16_t(uint16_t(uint32_t(x))); }

TEST(VectorLanes, SixteenBitOperationsWrapAndShiftArithmetically) {
    using simd::Vector16;
    struct Row {
        const char* name;
        Vector16 (*op)(Vector16, Vector16);
        int16_t (*expected)(int16_t, int16_t);
    };
    const Row rows[] = {
        {"add16", simd::add16, [](int16_t a, int16_t b) { return wrap16(a + b); }},
        {"sub16", simd::sub16, [](int16_t a, int16_t b) { return wrap16(a - b); }},
        {"max16", simd::max16, [](int16_t a, int16_t b) { return a > b ? a : b; }},
        {"min16", simd::min16, [](int16_t a, int16_t b) { return a < b ? a : b; }},
        {"mullo16", simd::mullo16, [](int16_t a, int16_t b) { return wrap16(int32_t(a) * b); }},
        {"halve16", [](Vector16 a, Vector16) { return simd::halve16(a); },
         [](int16_t a, int16_t) { return int16_t(a >> 1); }},  // -1 stays -1, -3 gives -2
    };
    const Pairs p;
    for (const Row& r : rows) {
        alignas(64) int16_t out[N];
        for (int i = 0; i < N; i += simd::LANES)
            simd::store(out + i, r.op(simd::load(p.a + i), simd::load(p.b + i)));
        for (int i = 0; i < N; ++i)
            ASSERT_EQ(out[i], r.expected(p.a[i], p.b[i])) << r.name << "(" << p.a[i] << ", " << p.b[i] << ")";
    }
}

TEST(VectorLanes, SplatFillsEveryLane) {
    alignas(64) int16_t out[simd::LANES];
    for (int16_t x : EDGES) {
        simd::store(out, simd::splat16(x));
        for (int i = 0; i < simd::LANES; ++i) ASSERT_EQ(out[i], x) << i;
    }
}

// sum32 of the madd16 products, accumulated with add32: the dot product,
// wrapped to 32 bits whatever the lane layout.
int32_t dot(const int16_t* a, const int16_t* b, int n) {
    simd::Vector32 total = simd::zero32();
    for (int i = 0; i < n; i += simd::LANES)
        total = simd::add32(total, simd::madd16(simd::load(a + i), simd::load(b + i)));
    return simd::sum32(total);
}

TEST(VectorLanes, MultiplyAddSumsWrapInThirtyTwoBits) {
    const Pairs p;
    uint32_t expected = 0;
    for (int i = 0; i < N; ++i) expected += uint32_t(int32_t(p.a[i]) * p.b[i]);
    EXPECT_EQ(dot(p.a, p.b, N), int32_t(expected));

    // 62 products of 2^30 (a pair of them overflows a 32-bit lane) and two
    // of 7 * -3: 62 * 2^30 wraps to -2^31, and the sum wraps on to 2^31 - 42.
    alignas(64) int16_t a[N], b[N];
    for (int i = 0; i < N; ++i) a[i] = b[i] = -32768;
    a[5] = a[40] = 7;
    b[5] = b[40] = -3;
    EXPECT_EQ(dot(a, b, N), 2147483606);
}

TEST(VectorLanes, UnalignedLoadsAndStoresSeeTheSameLanes) {
    alignas(64) int16_t source[N + 1], target[N + 1] = {};
    for (int i = 0; i <= N; ++i) source[i] = int16_t(i * 1000 - 30000);
    // One element past a vector boundary: misaligned for every family.
    for (int i = 1; i + simd::LANES <= N + 1; i += simd::LANES)
        simd::store_unaligned(target + i, simd::load_unaligned(source + i));
    for (int i = 1; i <= N; ++i) ASSERT_EQ(target[i], source[i]) << i;
    EXPECT_EQ(target[0], 0);
}

}  // namespace
