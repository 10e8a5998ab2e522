// Test entry point: builds the start-up tables every test relies on (the
// magic tables are built during static initialisation).
#include <gtest/gtest.h>

#include "core/attacks.h"
#include "core/zobrist.h"

int main(int argc, char** argv) {
    init_zobrist();
    init_between_and_line();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
