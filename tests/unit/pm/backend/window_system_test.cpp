// WinInitialize starts the whole window system: every part is in place before the first call that
// needs it, and again after WinTerminate, without any call installing something on the way.
#include "pm/backend/window_system.h"

#include <gtest/gtest.h>

#include "pm/backend/script_driver.h"
#include "pm/controls/controls.h"
#include "pm/controls/frame.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/dialogs/dialog.h"

namespace pm {
namespace {

bool classRegistered(PCSZ name) {
    CLASSINFO info;
    return WinQueryClassInfo(0, name, &info);
}

TEST(WindowSystemTest, WinInitializeInstallsEveryPartAgainAfterWinTerminate) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const HAB hab = WinInitialize(0);
        for (PCSZ cls : {WC_FRAME, WC_COMBOBOX, WC_BUTTON, WC_MENU, WC_STATIC, WC_ENTRYFIELD, WC_LISTBOX,
                         WC_SCROLLBAR, WC_TITLEBAR, WC_MLE})
            EXPECT_TRUE(classRegistered(cls)) << cls;
        EXPECT_FALSE(findOpenBox()) << "the dialogs' finder answers: no box is open";
        // The resources: the frame loads icon 80, the dialog template 71 is found.
        ULONG flags = FCF_TITLEBAR | FCF_ICON;
        const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, nullptr, "Probe", 0, 0, 80, nullptr);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(flags & FCF_ICON);
        const HWND dlg = WinLoadDlg(HWND_DESKTOP, frame, WinDefDlgProc, 0, 71, nullptr);
        EXPECT_TRUE(dlg);
        WinTerminate(hab);
        EXPECT_FALSE(classRegistered(WC_BUTTON)) << "WinTerminate forgets the classes";
    }
}

}  // namespace
}  // namespace pm
