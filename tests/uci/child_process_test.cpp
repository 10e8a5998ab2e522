// The runner of child processes that the program tests go through: what a
// program writes on either stream arrives whole, however much it is, its
// exit status and working folder are its own, and a program that cannot
// run or dies by a signal is told apart from one that exits.
#include "tests/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(ChildProcess, RunProgramCollectsBothStreamsAndTheStatus) {
    struct Row {
        std::string script;
        bool exited;
        int status;
        std::string out, err;
    };
    // 300,000 bytes on each stream, written in turns: more than a pipe
    // holds, so a runner that read one stream to its end before the other
    // would wait forever.
    const std::string block(1000, 'x'), many(300 * 1000, 'x');
    const Row rows[] = {
        {"printf out; printf err >&2; exit 3", true, 3, "out", "err"},
        {"i=0; while [ $i -lt 300 ]; do printf '" + block + "'; printf '" + block + "' >&2; i=$((i+1)); done",
         true, 0, many, many},
        {"read line || printf empty", true, 0, "empty", ""},  // standard input is empty
        {"kill -9 $$", false, -1, "", ""},
    };
    for (const Row& r : rows) {
        const ProgramOutcome o = run_program({"/bin/sh", "-c", r.script});
        EXPECT_EQ(o.exited, r.exited) << r.script.substr(0, 60);
        EXPECT_EQ(o.status, r.status) << r.script.substr(0, 60);
        EXPECT_TRUE(o.out == r.out) << r.script.substr(0, 60) << ": " << o.out.size() << " bytes on stdout";
        EXPECT_TRUE(o.err == r.err) << r.script.substr(0, 60) << ": " << o.err.size() << " bytes on stderr";
    }

    const ProgramOutcome missing = run_program({"/no/such/program"});
    EXPECT_TRUE(missing.exited && missing.status == 127);
    const std::string folder = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(run_program({"/bin/sh", "-c", "pwd -P"}, folder).out,
              std::filesystem::canonical(folder).string() + "\n");
}

TEST(ChildProcess, TalksLineByLineAndSeesTheExit) {
    ChildProcess cat({"/bin/sh", "-c", "while read line; do echo \"got $line\"; done; exit 5"});
    cat.send_line("one");
    cat.send("two\nthree\n");
    std::string line;
    for (const char* expected : {"got one", "got two", "got three"}) {
        ASSERT_TRUE(cat.read_line(line));
        EXPECT_EQ(line, expected);
    }
    cat.close_input();
    EXPECT_EQ(cat.wait_exit(), 5);
}

}  // namespace
