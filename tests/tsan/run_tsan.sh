#!/bin/sh
# Builds the engine and the protocol tests with ThreadSanitizer in a build
# folder of their own and runs the tests of search control through the
# engine binary: "go", "stop", "ponderhit", "quit", "isready", "ucinewgame" and their
# races with the search and timer threads. Registered as the CTest test "tsan_search_control";
# fails on any report (halt_on_error) or failing test.
#
#   run_tsan.sh SOURCE_DIR BUILD_DIR GENERATOR
set -eu
source_dir=$1
build_dir=$2
generator=$3

mkdir -p "$build_dir"
cmake -S "$source_dir" -B "$build_dir" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLFEN_TSAN=ON \
    >"$build_dir/configure.log" 2>&1 || { cat "$build_dir/configure.log"; exit 1; }
cmake --build "$build_dir" -j2 --target uci_tests >"$build_dir/build.log" 2>&1 ||
    { tail -n 60 "$build_dir/build.log"; exit 1; }

# halt_on_error: a race fails the engine process, which the test sees as a
# missing reply; second_deadlock_stack for readable lock-order reports.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# Left out: the two tests that count iterations or milliseconds against the
# clock, which the instrumented build (several times slower) cannot meet on
# a busy machine; they say nothing about races.
"$build_dir/uci_tests" --gtest_brief=1 \
    --gtest_filter='GoCommand.*:Stress.*:Ponder.*-GoCommand.DepthLimitCountsOverClocksButNotOverMovetime:GoCommand.ShortClockIsAnsweredInTime'
