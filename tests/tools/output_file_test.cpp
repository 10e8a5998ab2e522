// The output files of the tools (tools/output/output_file.h): a regular file
// takes its new content only when all of it was written, and keeps its
// permissions; a link keeps pointing where it pointed; a device or a FIFO is
// written in place and never removed; a failure leaves no temporary file.
#include "tools/output/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty scratch folder of its own and removes it afterwards. Tests plant files
// with make(), act through output::OutputFile, then compare names() with an exact list, so a
// forgotten temporary file fails the test even though its name is not known.
class OutputFileTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("quillfen_output_" + std::to_string(::getpid()));
        // Process ids are reused, so a folder from an earlier run that was cut short could still
        // be here, and its files would show up in names().
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }
    // The stream is a temporary that is destroyed at the end of its statement, so the text is on
    // disk before the path is returned. An existing file of that name is overwritten.
    std::string make(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    // The names in the scratch folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
        // A directory iterator gives entries in no set order, so without the sort the comparisons
        // with fixed lists could fail at random. Subfolders are listed by name but not entered.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path folder;
};

// A file that cannot be opened reads as "", so a comparison with non-empty text also proves that
// the file exists. Links are followed.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

mode_t permissions(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type bits: a regular file's 0100640 becomes 0640.
    return st.st_mode & 07777;
}

TEST_F(OutputFileTest, ARegularFileTakesItsNewContentOnlyAtTheCommit) {
    const std::string kept = make("kept.txt", "old");
    // With the common umask 022 a new file would get 0644, so 0640 shows whether the mode was
    // carried over from the old file.
    chmod(kept.c_str(), 0640);
    output::OutputFile out;
    ASSERT_TRUE(out.open(kept)) << out.error();
    ASSERT_TRUE(out.print("new %d", 1));
    // Without the flush the text could still sit in a buffer, and the separate read of the
    // temporary file below could miss it.
    ASSERT_TRUE(out.flush());
    // The bytes so far are in a file of the same folder, not in the target.
    EXPECT_EQ(read_file(kept), "old");
    EXPECT_EQ(fs::path(out.temporary_path()).parent_path(), folder);
    EXPECT_EQ(read_file(out.temporary_path()), "new 1");
    ASSERT_TRUE(out.commit()) << out.error();
    EXPECT_EQ(read_file(kept), "new 1");
    EXPECT_EQ(permissions(kept), 0640u) << "the permissions of the file it replaced";
    EXPECT_EQ(names(), std::vector<std::string>{"kept.txt"});

    // A new file gets the permissions any new file gets here.
    const std::string reference = make("reference", "");
    output::OutputFile fresh;
    ASSERT_TRUE(fresh.open(path("fresh.txt")) && fresh.commit()) << fresh.error();
    // Comparing with a file made by a plain stream takes the process's umask into account, so no
    // fixed mode is assumed.
    EXPECT_EQ(permissions(path("fresh.txt")), permissions(reference));
}

TEST_F(OutputFileTest, AnOutputDroppedOrDestroyedLeavesThePathAsItWas) {
    const std::string kept = make("kept.txt", "old");
    {
        // The inner block makes the destructor run without a commit. The flush before it puts real
        // content in the temporary file that has to disappear.
        output::OutputFile out;
        ASSERT_TRUE(out.open(kept));
        ASSERT_TRUE(out.write("new", 3) && out.flush());
    }
    output::OutputFile dropped;
    ASSERT_TRUE(dropped.open(path("never.txt")));
    ASSERT_TRUE(dropped.write("x", 1));
    // The object lives until the end of the test, so the checks below see the work of abandon()
    // and not that of the destructor.
    dropped.abandon();
    EXPECT_FALSE(fs::exists(path("never.txt")));
    EXPECT_EQ(read_file(kept), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"kept.txt"}) << "no temporary file is left";
}

TEST_F(OutputFileTest, LinksAreFollowedAndKept) {
    const std::string target = make("target.txt", "old");
    fs::create_symlink("target.txt", path("link"));  // relative to the link's folder
    fs::create_symlink(path("link"), path("link_to_link"));
    fs::create_directories(folder / "elsewhere");
    fs::create_symlink(path("elsewhere/new.txt"), path("dangling"));
    // The order matters: "link" and "link_to_link" end at the same target.txt, so the later text
    // is the one expected there. "dangling" points to a file that does not exist yet in a folder
    // that does, so the commit has to create it.
    for (const std::string name : {"link", "link_to_link", "dangling"}) {
        output::OutputFile out;
        ASSERT_TRUE(out.open(path(name))) << name << ": " << out.error();
        ASSERT_TRUE(out.print("through %s", name.c_str()) && out.commit()) << name << ": " << out.error();
        // Renaming a new file over the link's own name would leave a regular file here with the
        // right content; only this check would notice.
        EXPECT_TRUE(fs::is_symlink(path(name))) << name;
        EXPECT_EQ(read_file(path(name)), "through " + name) << name;
    }
    EXPECT_EQ(read_file(target), "through link_to_link");
    EXPECT_EQ(read_file(path("elsewhere/new.txt")), "through dangling");
    EXPECT_EQ(names(),
              (std::vector<std::string>{"dangling", "elsewhere", "link", "link_to_link", "target.txt"}));
}

TEST_F(OutputFileTest, ADeviceIsWrittenInPlaceAndKeptWhenTheWriteFails) {
    fs::create_symlink("/dev/full", path("full"));
    fs::create_symlink("/dev/null", path("null"));
    const std::string block(1 << 20, 'x');  // more than any stdio buffer
    output::OutputFile full;
    ASSERT_TRUE(full.open(path("full"))) << full.error();
    EXPECT_EQ(full.temporary_path(), "");
    // The result is ignored because buffering decides whether the error shows here or later. The
    // commit has to report it in either case.
    full.write(block.data(), block.size());
    EXPECT_FALSE(full.commit());
    EXPECT_EQ(full.error(), "cannot write " + path("full") + ": " + std::strerror(ENOSPC));
    output::OutputFile null;
    ASSERT_TRUE(null.open(path("null")));
    EXPECT_TRUE(null.write(block.data(), block.size()) && null.commit()) << null.error();
    for (const std::string name : {"full", "null"})
        EXPECT_TRUE(fs::is_symlink(path(name)) && fs::is_character_file(path(name))) << name;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(names(), (std::vector<std::string>{"full", "null"}));
}

TEST_F(OutputFileTest, AFifoIsWrittenInPlace) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A reader first, so that opening the FIFO for writing does not wait.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    output::OutputFile out;
    ASSERT_TRUE(out.open(fifo)) << out.error();
    ASSERT_TRUE(out.print("through the fifo") && out.commit()) << out.error();
    char buffer[64] = {};
    // The text is 16 bytes long and waits in the pipe until this read, since the reader was open
    // throughout. Reading one byte less than the zeroed buffer holds keeps the string terminated.
    EXPECT_EQ(::read(reader, buffer, sizeof buffer - 1), 16);
    EXPECT_STREQ(buffer, "through the fifo");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A full disk, as the file size limit makes one: the target keeps its old
// content and the temporary file is removed. (In a child process: the limit
// holds for the whole process.)
TEST_F(OutputFileTest, AFileThatCannotBeWrittenToItsEndIsNotPutInPlace) {
    const std::string kept = make("kept.txt", "old");
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
        // The block of 64 KiB is 16 times this limit of 4096 bytes, so the file can take only the
        // beginning of it.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        output::OutputFile out;
        const std::string block(64 * 1024, 'x');
        if (!out.open(kept)) _exit(10);
        out.write(block.data(), block.size());
        const bool committed = out.commit();
        // Exit codes tell the outcomes apart: 10 the open failed, 11 the commit succeeded, 12 the
        // error text was different, 0 as expected. _exit skips destructors and the fixture's
        // TearDown, so the child does not delete the parent's folder, and the temporary file must
        // already be gone when commit() returns.
        _exit(committed ? 11 : out.error() == "cannot write " + kept + ": " + std::strerror(EFBIG) ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(read_file(kept), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"kept.txt"});
}

TEST_F(OutputFileTest, AppendingKeepsWhatTheFileHeld) {
    const std::string log = make("log.txt", "first\n");
    output::OutputFile out;
    ASSERT_TRUE(out.open_to_append(log));
    ASSERT_TRUE(out.print("second\n") && out.commit()) << out.error();
    EXPECT_EQ(read_file(log), "first\nsecond\n");
}

TEST_F(OutputFileTest, WhatCanBeWrittenIsKnownBeforeAnyWork) {
    fs::create_directories(folder / "sub");
    make("regular", "kept");
    fs::create_symlink("/dev/null", path("null"));
    fs::create_symlink("/no-such-folder-quillfen/x", path("dangling"));
    // Nothing reads this FIFO, so an ordinary blocking open for writing would wait forever; the
    // check has to answer without that.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    // A socket cannot be opened as a file.
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path("socket").c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Taken after bind, which creates the socket's entry, so any later difference comes from the
    // checks themselves.
    const std::vector<std::string> before = names();

    const struct {
        std::string path;
        std::string problem;  // what the answer must contain; "" when writable
        bool in_place;
    } rows[] = {
        {"", "the file name is empty", false},
        {path("new.txt"), "", false},
        {path("regular"), "", false},
        {"/dev/null", "", true},
        {path("null"), "", true},
        {path("fifo"), "", true},
        {path("sub"), path("sub") + " is a folder, not a file", false},
        {path("missing/x"), "cannot write " + path("missing/x") + ": there is no folder " + path("missing"),
         false},
        {path("dangling"),
         "cannot write " + path("dangling") + ": there is no folder /no-such-folder-quillfen", false},
        {"/proc/x.bin", "cannot write /proc/x.bin: ", false},
        {path("socket"), "cannot write " + path("socket") + ": it is a socket", true},
    };
    for (const auto& row : rows) {
        const std::string problem = output::check_writable(row.path);
        // Every string contains "", so a search would accept any message for a writable path;
        // those rows need an exact comparison.
        if (row.problem.empty())
            EXPECT_EQ(problem, "") << row.path;
        else
            EXPECT_NE(problem.find(row.problem), std::string::npos) << row.path << ": " << problem;
        // Asked for refused paths too, as the two answers are independent: the socket is not
        // writable yet counts as in place.
        EXPECT_EQ(output::written_in_place(row.path), row.in_place) << row.path;
    }
    ::close(sock);
    EXPECT_EQ(names(), before) << "the checks leave nothing behind";
    // Opening the file with truncation just to test it would leave the names unchanged but lose
    // this text.
    EXPECT_EQ(read_file(path("regular")), "kept");
}

}  // namespace
