// The shared generator: its output sequence is fixed for good (game files,
// the bootstrap network and trained networks are made from it), so the test
// holds it to the published sequence of SplitMix64.
#include "core/splitmix64.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitMix64, GivesThePublishedSequence) {
    struct Row {
        uint64_t seed;
        uint64_t outputs[3];
    };
    const Row rows[] = {
        {0, {0xE220A8397B1DCDAFULL, 0x6E789E6AA1B965F4ULL, 0x06C45D188009454FULL}},
        {1234567, {0x599ED017FB08FC85ULL, 0x2C73F08458540FA5ULL, 0x883EBCE5A3F27C77ULL}},
    };
    for (const Row& r : rows) {
        SplitMix64 random{r.seed};
        for (uint64_t expected : r.outputs) EXPECT_EQ(random.next(), expected) << r.seed;
    }
}

}  // namespace
