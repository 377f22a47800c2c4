// Dialogs: frames whose items come from a template, run modally over the one message queue.
// WinDefDlgProc gives every dialog the keyboard the platform's users expect: Tab and Shift+Tab
// through the tab stops, arrows inside a group, Enter presses the default push button (or the one
// with the focus), Esc cancels, Alt+letter (or the letter alone outside an editor) picks the item
// whose text marks that letter with "~".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pm/core/types.h"
#include "pm/dialogs/dialog_template.h"

namespace pm {

inline constexpr ULONG DID_OK = 1;
inline constexpr ULONG DID_CANCEL = 2;
inline constexpr ULONG DID_ERROR = 0xffff;

inline constexpr ULONG EDI_FIRSTTABITEM = 0;
inline constexpr ULONG EDI_LASTTABITEM = 1;
inline constexpr ULONG EDI_NEXTTABITEM = 2;
inline constexpr ULONG EDI_PREVTABITEM = 3;
inline constexpr ULONG EDI_FIRSTGROUPITEM = 4;
inline constexpr ULONG EDI_LASTGROUPITEM = 5;
inline constexpr ULONG EDI_NEXTGROUPITEM = 6;
inline constexpr ULONG EDI_PREVGROUPITEM = 7;

// Where WinLoadDlg finds templates by module and identifier (the resources install it).
using DialogTemplateSource = std::function<const DialogTemplate*(ULONG hmod, ULONG idDlg)>;
void setDialogTemplateSource(DialogTemplateSource source);

// Creates the dialog, hidden, and sends WM_INITDLG (mp1: the item about to get the focus, mp2:
// pCreateParams); a TRUE reply means the procedure set the focus itself. Null when the template
// is unknown or an item cannot be created.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, ULONG hmod, ULONG idDlg,
                PVOID pCreateParams);
HWND WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, const DialogTemplate& dlgTemplate,
                  PVOID pCreateParams);
// Shows the dialog and runs the queue until WinDismissDlg; the owner's window (for a system-modal
// dialog every other top window) takes no input meanwhile, and the dialog stays in front. Returns
// the dismissal result, DID_ERROR for an invalid dialog or when the queue ends first (WM_QUIT is
// put back for the caller's loop).
ULONG WinProcessDlg(HWND hwndDlg);
// WinLoadDlg, WinProcessDlg and the dialog's destruction.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, ULONG hmod, ULONG idDlg,
                PVOID pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
LONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
LONG WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT value, BOOL fSigned);
HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code);

// For message boxes: a dialog frame with a client area of cx × cy pixels, centred on the parent,
// whose items the caller creates. WM_INITDLG is sent by startDialog once they exist.
HWND createDialogFrame(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, PCSZ title, ULONG frameFlags,
                       LONG cx, LONG cy);
void startDialog(HWND hwndDlg, PVOID pCreateParams);
// Marks a modal dialog system-modal (every other top window is disabled while it runs).
void setDialogSystemModal(HWND hwndDlg, bool systemModal);
// Leaves the "dialog open / end" trace lines out (a message box writes its own).
void setDialogTraced(HWND hwndDlg, bool traced);
// The open modal dialogs, innermost last.
std::vector<HWND> openModalDialogs();
// The text a user reads in the dialog: the texts of its static items, one per line.
std::string dialogReadableText(HWND hwndDlg);

}  // namespace pm
