// Test entry point: runs the chess core's start-up, which every test
// executable links; the search tests start the search's layer themselves
// (tests/search/search_helpers.h).
#include <gtest/gtest.h>

#include "core/startup.h"

int main(int argc, char** argv) {
    initialise_core();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
