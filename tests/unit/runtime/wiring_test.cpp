// Start-up's one wiring point connects every upper layer before the configuration is read.
#include "runtime/wiring.h"

#include <gtest/gtest.h>

#include "interp/interp_services.h"
#include "interp/opcodes.h"
#include "pm/backend/script.h"
#include "pm/backend/script_driver.h"
#include "screens/screen_hooks.h"

namespace {

TEST(WiringTest, EveryLayerIsConnectedOnceAtStartUp) {
    // The service, handler and hook tables are global, so whatever an earlier test left there
    // could satisfy the checks below. Clearing them first means that what is found was put there
    // by wireLayers.
    interp::resetRunServices();
    interp::clearCommandHandlers();
    screens::resetScreenHooks();
    runtime::wireLayers(runtime::Settings{}, -1);

    const interp::RunServices& rs = interp::runServices();
    EXPECT_TRUE(rs.New_Scrn && rs.messageBox && rs.ZepKltDisplayHelp) << "the screens' services";
    EXPECT_TRUE(rs.rLockExit) << "the data files' lock release";
    EXPECT_TRUE(rs.signedOnUser) << "the menu road's signed-on user";
    EXPECT_TRUE(rs.CloseUdr) << "the routine servers' client-ends message";
    EXPECT_TRUE(interp::registeredHandler(0) && interp::registeredHandler(147)) << "external routines";
    for (int opcode : {interp::OP_FIND, interp::OP_CLOSE_FILES, interp::OP_LOCK_EXCLUSIVE})
        EXPECT_TRUE(interp::registeredHandler(opcode)) << interp::opcodeName(opcode);
    EXPECT_TRUE(screens::screenHooks().generateWinId && screens::screenHooks().getString);

    // The upper layers' script commands are known (their argument checks answer, not the driver).
    pm::ScriptDriver driver;
    // The commands come without arguments, so runStep may well answer with an error text. Only
    // "unknown command" counts as a failure, since it would mean that the driver had not been told
    // of the command.
    for (const char* line : {"click-field", "expect-field", "dump-fields"}) {
        std::string error;
        const auto step = pm::parseScriptLine(line, 1, &error);
        ASSERT_TRUE(step) << error;
        EXPECT_EQ(driver.runStep(*step).find("unknown command"), std::string::npos) << line;
    }
    // Leaves the global tables empty again, so that later tests in the same program do not run on
    // this wiring.
    interp::resetRunServices();
    interp::clearCommandHandlers();
    screens::resetScreenHooks();
}

}  // namespace
