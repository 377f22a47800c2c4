// The control messages as the trace and the message spy name them.
#include <set>

#include "controls_fixture.h"
#include "pm/controls/button.h"
#include "pm/controls/combo_box.h"
#include "pm/controls/entry_field.h"
#include "pm/controls/frame.h"
#include "pm/controls/list_box.h"
#include "pm/controls/menu.h"
#include "pm/controls/mle.h"
#include "pm/controls/scroll_bar.h"
#include "pm/controls/static_text.h"

namespace pm::test {
namespace {

using ControlMessagesTest = ControlsTest;

// Each name resolves once the controls are registered, and no two messages share a number (a
// control message on a system number would be named, and handled, as the other).
TEST_F(ControlMessagesTest, EveryMessageHasItsNameAndANumberOfItsOwn) {
    const MessageInfo lists[] = {PM_SYSTEM_MESSAGES(PM_MESSAGE_INFO)       // WM_*
                                 PM_BUTTON_MESSAGES(PM_MESSAGE_INFO)       // BM_*
                                 PM_ENTRY_FIELD_MESSAGES(PM_MESSAGE_INFO)  // EM_*
                                 PM_LIST_BOX_MESSAGES(PM_MESSAGE_INFO)     // LM_*
                                 PM_COMBO_BOX_MESSAGES(PM_MESSAGE_INFO)    // CBM_*
                                 PM_MLE_MESSAGES(PM_MESSAGE_INFO)          // MLM_*
                                 PM_MENU_MESSAGES(PM_MESSAGE_INFO)         // MM_*
                                 PM_SCROLL_BAR_MESSAGES(PM_MESSAGE_INFO)   // SBM_*
                                 PM_TITLE_BAR_MESSAGES(PM_MESSAGE_INFO)    // TBM_*
                                 PM_STATIC_MESSAGES(PM_MESSAGE_INFO)};     // SM_*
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
