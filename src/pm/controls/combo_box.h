// WC_COMBOBOX: an entry field and a list box as child windows. CBS_SIMPLE shows the list always;
// CBS_DROPDOWN drops it on a click of the arrow or Alt+Down; CBS_DROPDOWNLIST shows only the
// chosen item, which the user cannot type over. The combo box window's height includes the
// dropped list; closed, it keeps only the entry row (its top edge stays where it is).
// LM_ messages go to the list, EM_ messages to the entry field.
#pragma once

#include "pm/core/messages.h"
#include "pm/core/types.h"

namespace pm {

inline constexpr ULONG CBS_SIMPLE = 0x0001;
inline constexpr ULONG CBS_DROPDOWN = 0x0002;
inline constexpr ULONG CBS_DROPDOWNLIST = 0x0004;

// X(name, number, mp1 kind, mp2 kind): the constants and the names the trace and the spy print.
#define PM_COMBO_BOX_MESSAGES(X)          \
    X(CBM_SHOWLIST, 0x0170, UShort, None) \
    X(CBM_HILITE, 0x0171, UShort, None)   \
    X(CBM_ISLISTSHOWING, 0x0172, None, None)
PM_COMBO_BOX_MESSAGES(PM_DEFINE_MESSAGE_CONSTANT)

// Identifiers of the children.
inline constexpr USHORT CBID_LIST = 0x029a;
inline constexpr USHORT CBID_EDIT = 0x029b;

// WM_CONTROL codes.
inline constexpr USHORT CBN_EFCHANGE = 1;
inline constexpr USHORT CBN_EFSCROLL = 2;
inline constexpr USHORT CBN_MEMERROR = 3;
inline constexpr USHORT CBN_LBSELECT = 4;
inline constexpr USHORT CBN_LBSCROLL = 5;
inline constexpr USHORT CBN_SHOWLIST = 6;
inline constexpr USHORT CBN_ENTER = 7;

MRESULT ComboBoxWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace pm
