// Local sockets and program starts between real processes of this user: the runtime directory's
// checks, a leftover socket replaced and a live one kept, partial reads ending in a timeout or a
// close, and programs started detached or waited for.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "os_test_support.h"
#include "pm/os/local_socket.h"
#include "pm/os/process_start.h"

namespace {

using namespace std::chrono_literals;

TEST(RuntimeDirectory, IsCreatedPrivateAndRefusedWhenOthersCouldEnter) {
    pm::testing::ScratchDrive scratch;
    std::string error;
    const std::filesystem::path dir = scratch.root() / "zephon";
    ASSERT_TRUE(pm::prepareRuntimeDirectory(dir, error)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    // The mask leaves out the file type bits; what remains must be full access for the owner and
    // none for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(pm::prepareRuntimeDirectory(dir, error)) << error;  // already there and private

    struct Case {
        const char* name;
        void (*make)(const std::filesystem::path&);
        const char* message;
    };
    const Case cases[] = {
        {"open", [](const std::filesystem::path& p) { ::mkdir(p.c_str(), 0755); }, "open to other users"},
        {"link",
         [](const std::filesystem::path& p) {
             // The link leads to the private directory made above, which would pass by itself. It
             // is refused because the path is a link, so the check must not follow it.
             std::filesystem::create_directory_symlink(p.parent_path() / "zephon", p);
         },
         "is not a directory"},
        {"file", [](const std::filesystem::path& p) { std::ofstream(p) << "x"; }, "is not a directory"},
        {"missing/parent", [](const std::filesystem::path&) {}, "cannot create"},
    };
    // The last case makes nothing beforehand: the directory "missing" is absent, and only the
    // final component would be created, not the chain above it.
    for (const Case& c : cases) {
        const std::filesystem::path p = scratch.root() / c.name;
        c.make(p);
        error.clear();
        EXPECT_FALSE(pm::prepareRuntimeDirectory(p, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

TEST(LocalListener, ReplacesALeftoverSocketButNotALiveOne) {
    pm::testing::ScratchDrive scratch;
    const std::filesystem::path path = scratch.root() / "SERVER";
    std::string error;
    {
        // A socket file left behind by a server that is gone: bound, then closed without removing it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure was zeroed, so copying one byte less than the array holds leaves a
        // terminator in place.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        ASSERT_TRUE(std::filesystem::is_socket(path));
    }
    pm::LocalListener first;
    // Binding to a path that exists fails even when no process holds the socket, so the leftover
    // file has to be removed first.
    ASSERT_TRUE(first.listen(path, error)) << error;
    pm::LocalListener second;
    EXPECT_FALSE(second.listen(path, error));
    EXPECT_NE(error.find("already answers"), std::string::npos) << error;
    // The refused attempt must not have removed or replaced the live listener's file.
    EXPECT_TRUE(first.stillOwnsPath());
    std::filesystem::remove(path);
    EXPECT_FALSE(first.stillOwnsPath());
    // The path is free again: a new listener takes it, and the old one no longer owns it.
    pm::LocalListener third;
    EXPECT_TRUE(third.listen(path, error)) << error;
    // A socket does exist at the path again, but it belongs to the third listener, so ownership
    // has to mean "this very file" and not "some file is there".
    EXPECT_FALSE(first.stillOwnsPath());

    // The last component alone has the greatest length allowed, so the root in front of it puts
    // the path over the limit wherever the scratch directory lies.
    const std::string tooLong = scratch.root().string() + "/" + std::string(pm::maxSocketPathLength(), 'x');
    pm::LocalListener fourth;
    EXPECT_FALSE(fourth.listen(tooLong, error));
    EXPECT_NE(error.find("longer than the system allows"), std::string::npos) << error;
}

TEST(LocalStream, ReadsWholeMessagesOrSaysWhyNot) {
    pm::testing::ScratchDrive scratch;
    const std::filesystem::path path = scratch.root() / "S";
    std::string error;
    pm::LocalListener listener;
    ASSERT_TRUE(listener.listen(path, error)) << error;
    pm::LocalStream client;
    EXPECT_FALSE(pm::LocalStream().connect(scratch.root() / "NOBODY", error));
    EXPECT_NE(error.find("nobody answers"), std::string::npos) << error;
    ASSERT_TRUE(client.connect(path, error)) << error;
    pm::LocalStream server;
    // The connect above succeeds before any accept because the system queues the connection.
    // Accepting is tried up to 100 times, with a pause of 1 ms after each try.
    for (int i = 0; i < 100 && !server.isOpen(); ++i, std::this_thread::sleep_for(1ms))
        server = listener.accept();
    ASSERT_TRUE(server.isOpen());

    EXPECT_EQ(client.checkIdle(), pm::IoResult::Done);
    ASSERT_EQ(server.sendAll("abcdef", 6), pm::IoResult::Done);
    char buffer[16] = {};
    std::size_t got = 0;
    EXPECT_EQ(client.receiveExact(buffer, 4, 1s, got), pm::IoResult::Done);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(client.checkIdle(), pm::IoResult::Failed);  // "ef" waits unasked
    // Two bytes of the eight asked for are there. They are handed over and counted even though the
    // wait runs out, and they are gone from the stream: the later checks report a close and no
    // bytes.
    EXPECT_EQ(client.receiveExact(buffer, 8, 50ms, got), pm::IoResult::TimedOut);
    EXPECT_EQ(got, 2u);
    server.close();
    EXPECT_EQ(client.checkIdle(), pm::IoResult::Closed);
    EXPECT_EQ(client.receiveExact(buffer, 8, 1s, got), pm::IoResult::Closed);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(client.sendAll("x", 1), pm::IoResult::Closed);  // no SIGPIPE: the test lives on
}

TEST(ProcessStart, StartsDetachedOrWaitsForTheExitStatus) {
    pm::testing::ScratchDrive scratch;
    const std::filesystem::path mark = scratch.root() / "started";
    // After -c and its script, the shell takes the next argument as $0 and the one after as $1.
    // Had the space split "one argument", $1 would not be the path of the mark file.
    EXPECT_EQ(pm::startDetached("/bin/sh", {"-c", "echo $0 > \"$1\"", "one argument", mark.string()}, -1), 0);
    bool seen = false;
    // A detached start does not wait, so the result is polled for about a second. The shell
    // creates the file before echo writes to it, so the line is compared and not just the file's
    // existence.
    for (int i = 0; i < 200 && !seen; ++i, std::this_thread::sleep_for(5ms)) {
        std::ifstream in(mark);
        std::string line;
        seen = std::getline(in, line) && line == "one argument";
    }
    EXPECT_TRUE(seen);
    // The failure to run the program comes back to the caller as an errno value, not just as a
    // child that ends early.
    EXPECT_EQ(pm::startDetached(scratch.root() / "no-such-program", {}, -1), ENOENT);
    EXPECT_EQ(pm::runAndWait("sh", {"-c", "exit 3"}, -1), 3);
    EXPECT_EQ(pm::runAndWait("sh", {"-c", "true"}, -1), 0);
    // No program ran, so there is no exit status; -1 cannot be confused with one, as those run
    // from 0 to 255.
    EXPECT_EQ(pm::runAndWait("no-such-program-anywhere", {}, -1), -1);
}

}  // namespace
