// The client side of external routines where the end-to-end runs cannot reach easily: the full
// started-server table and a reserved command line too long for its area.
#include <filesystem>
#include <string>
#include <vector>

#include "data/external_routines.h"
#include "data/routine_servers.h"
#include "data_fixture.h"

namespace {

using data_test::command;
using data_test::kFlag;

// Tests the calling side of external routines without a routine server that answers. Each test
// adds an external command to the task, loads it, runs ExecUdr and then checks the return value,
// the result flag and the collected trace lines, since the trace is where the reason for a refusal
// shows.
class ExternalRoutines : public data_test::DataTest {
  protected:
    // The base set-up resets the run services, so the trace hook has to be installed after it.
    void SetUp() override {
        DataTest::SetUp();
        interp::runServices().trace = [this](std::string_view line) { trace_.emplace_back(line); };
        data::registerExternalRoutines(
            {c_.root() / "run", "/bin/sh", -1, std::chrono::seconds(1), std::chrono::seconds(1), {}});
    }
    // Server table and handlers are cleared first, while the task is still loaded; the base then
    // wipes the task.
    void TearDown() override {
        data::CloseUdr();
        interp::clearCommandHandlers();
        DataTest::TearDown();
    }
    // Adds the command and fills in its server name, padded with blanks. Call it before the task
    // is loaded.
    void external(const char* name, const char* server) {
        task_.external(name);
        task::_ExternalCommand& e = task_.program().extCommands.back();
        std::memset(e.acServer, ' ', sizeof e.acServer);
        std::memcpy(e.acServer, server, std::strlen(server));
    }
    bool traced(const std::string& part) const {
        for (const std::string& l : trace_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    data_test::DataTask task_;
    std::vector<std::string> trace_;
};

TEST_F(ExternalRoutines, TheServerTableHoldsAHundredNamesOfSevenCharacters) {
    external("CALL", "ONEMORE");
    ASSERT_TRUE(task_.load());
    // UdrOpend answers 1 for a new name and 0 for one already in the table. Only seven characters
    // count: S1XXXXXXX and S1XXXXXZZZ both shorten to S1XXXXX.
    for (int i = 0; i < data::kUdrSlots; ++i)
        EXPECT_EQ(data::UdrOpend("S" + std::to_string(i) + "XXXXXXX"), 1);
    EXPECT_EQ(data::UdrOpend("S1XXXXXZZZ"), 0);  // the same first seven characters
    EXPECT_EQ(data::sMaxUdr, data::kUdrSlots);

    task::Metagim[kFlag] = 99;
    EXPECT_EQ(data::ExecUdr(command(0), 0), -1);
    EXPECT_EQ(task::Metagim[kFlag], -1);
    EXPECT_TRUE(traced("table of routine servers is full")) << (trace_.empty() ? "" : trace_.back());

    data::CloseUdr();  // nobody listens: nothing to tell, the table empties all the same
    EXPECT_EQ(data::sMaxUdr, 0);
    EXPECT_EQ(data::UdrOpend("ONEMORE"), 1);
}

TEST_F(ExternalRoutines, ACommandLineLongerThanItsAreaIsNotRunAtAll) {
    external("touch", "SYC_SYS");
    // The blank-padded field is 4100 characters long, so its length, not the short path in it,
    // overflows the area.
    const short path = task_.field('X', 4100);
    ASSERT_TRUE(task_.load());
    const std::filesystem::path mark = c_.root() / "MARK";
    data_test::setText(path, mark.string());

    task::Metagim[kFlag] = 99;
    // The call and the flag both report 0 although nothing ran; only the trace tells.
    EXPECT_EQ(data::ExecUdr(command(0, path), 0), 0);
    EXPECT_EQ(task::Metagim[kFlag], 0);
    EXPECT_TRUE(traced("does not fit; not run"));
    EXPECT_FALSE(std::filesystem::exists(mark));
}

}  // namespace
