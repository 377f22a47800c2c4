/*
 * Holds the desktop's focus state, where -2 stands for none, and maps a subscreen to the window
 * record that contains it.
 */
#include "interp/desktop_link.h"

namespace interp {

pm::HWND hwndZepDesktop = pm::HWND_DESKTOP;
pm::HWND hwndCONTROL1Client;

std::int16_t CurrentLineId = -2;
char CurrentLineType = ' ';
std::int16_t PendingLineId = -2;
char PendingLineType = ' ';
std::int16_t PendingSSId = -2;
std::int16_t ActiveSubScreen = -2;

void resetDesktopFocus() {
    ActiveSubScreen = -2;
    PendingLineId = -2;
    CurrentLineId = -2;
    PendingSSId = -2;
    PendingLineType = ' ';
    CurrentLineType = ' ';
}

task::_DSKTPWINCTL* subscreenWindow(short subscreen) {
    if (subscreen < 0 || subscreen >= task::MAX_SUBSCREENS || !task::ctlDesktopSub) return nullptr;
    const int w = task::ctlDesktopSub[subscreen].sWinID;
    // The window number read from the subscreen record is checked like the subscreen itself before
    // it indexes an array.
    if (w < 0 || w >= task::MAX_WINDOWS || !task::ctlDesktopWin) return nullptr;
    return &task::ctlDesktopWin[w];
}

}  // namespace interp
