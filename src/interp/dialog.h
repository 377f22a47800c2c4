// The dialog command: input on every subscreen whose Accept command inside the dialog's command
// range qualifies, resumed after the Accept of whichever subscreen the user leaves.
#pragma once

#include <cstdint>

#include "pm/core/types.h"

namespace interp {

struct _DlgSubscrnStrct {
    std::int16_t sProgramCounter = 0;   // the Accept command
    std::int16_t sDialogSubscreen = 0;  // its subscreen (the Accept's sParam1)
};

// The open dialog's list (null when no dialog is open) and its length.
extern _DlgSubscrnStrct* pDlgSubscrnList;
extern std::int16_t sNmbDlgAccept;
// The focus choice handed to the desktop, kept from one dialog to the next.
extern std::int16_t sForseSS;  // -10 = none
extern std::int16_t sForseAS;  // 1 when sForseSS is in force

// -1 dialog open (wait); -2 out of memory (the run is being ended); otherwise the index at which
// the scan stopped (no Accept qualified).
short rDialog(short sParam1, short sProgramCounter, pm::HWND hwndKltDesktop);
// The Accept command of the first list entry for this subscreen; -1 when there is none.
short sDialogPC(short sActiveSubscreen);
void ClearDlgSubscreenList();
// Forgets the list and the focus choice (a new run).
void resetDialogState();

}  // namespace interp
