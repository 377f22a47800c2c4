// The control messages as the trace and the message spy name them.
#include <set>

#include "controls_fixture.h"
#include "pm/controls/control_messages.h"
#include "pm/core/messages.h"

namespace pm::test {
namespace {

using ControlMessagesTest = ControlsTest;

// Each name resolves once the controls are registered, and no two messages share a number (a
// control message on a system number would be named, and handled, as the other).
TEST_F(ControlMessagesTest, EveryMessageHasItsNameAndANumberOfItsOwn) {
    const MessageInfo lists[] = {PM_SYSTEM_MESSAGES(PM_MESSAGE_INFO) PM_CONTROL_MESSAGES(PM_MESSAGE_INFO)};
    std::set<ULONG> numbers;
    for (const MessageInfo& m : lists) {
        EXPECT_EQ(messageName(m.msg), m.name);
        EXPECT_TRUE(numbers.insert(m.msg).second) << m.name << " shares its number";
    }
    for (const auto& [msg, name] : {std::pair{MLM_CUT, "MLM_CUT"},
                                    {MM_SETITEM, "MM_SETITEM"},
                                    {SM_QUERYHANDLE, "SM_QUERYHANDLE"},
                                    {MLM_QUERYCHANGED, "MLM_QUERYCHANGED"}})
        EXPECT_EQ(messageName(msg), name);
}

}  // namespace
}  // namespace pm::test
