// WC_FRAME and WC_TITLEBAR: standard frame windows with their frame controls as child windows
// (title bar, vertical and horizontal scroll bars, the client), borders to size them by, moving by
// the title bar, minimise / maximise / restore through WM_SYSCOMMAND, activation shown on the
// title bar. Frames may also be children of other windows.
#pragma once

#include "pm/core/messages.h"
#include "pm/core/types.h"

namespace pm {

// Frame-creation flags.
inline constexpr ULONG FCF_TITLEBAR = 0x00000001;
inline constexpr ULONG FCF_SYSMENU = 0x00000002;
inline constexpr ULONG FCF_MENU = 0x00000004;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020;
inline constexpr ULONG FCF_MINMAX = 0x00000030;
inline constexpr ULONG FCF_VERTSCROLL = 0x00000040;
inline constexpr ULONG FCF_HORZSCROLL = 0x00000080;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100;
inline constexpr ULONG FCF_BORDER = 0x00000200;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
inline constexpr ULONG FCF_TASKLIST = 0x00000800;
inline constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
inline constexpr ULONG FCF_NOMOVEWITHOWNER = 0x00002000;
inline constexpr ULONG FCF_ICON = 0x00004000;
inline constexpr ULONG FCF_ACCELTABLE = 0x00008000;
inline constexpr ULONG FCF_SYSMODAL = 0x00010000;
inline constexpr ULONG FCF_STANDARD = 0x0000CC3F;

// Identifiers of the frame controls.
inline constexpr USHORT FID_SYSMENU = 0x8002;
inline constexpr USHORT FID_TITLEBAR = 0x8003;
inline constexpr USHORT FID_MINMAX = 0x8004;
inline constexpr USHORT FID_MENU = 0x8005;
inline constexpr USHORT FID_VERTSCROLL = 0x8006;
inline constexpr USHORT FID_HORZSCROLL = 0x8007;
inline constexpr USHORT FID_CLIENT = 0x8008;

// WM_SYSCOMMAND commands.
inline constexpr USHORT SC_SIZE = 0x8000;
inline constexpr USHORT SC_MOVE = 0x8001;
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_CLOSE = 0x8004;
inline constexpr USHORT SC_NEXT = 0x8005;
inline constexpr USHORT SC_RESTORE = 0x8008;
inline constexpr USHORT SC_SYSMENU = 0x8007;

// X(name, number, mp1 kind, mp2 kind): the constants and the names the trace and the spy print.
#define PM_TITLE_BAR_MESSAGES(X)           \
    X(TBM_SETHILITE, 0x01e3, UShort, None) \
    X(TBM_QUERYHILITE, 0x01e4, None, None)
PM_TITLE_BAR_MESSAGES(PM_DEFINE_MESSAGE_CONSTANT)

// Creates a frame (parent HWND_DESKTOP or any window) with the frame controls *pflCreateFlags
// asks for and, when a client class is given, its client (identifier FID_CLIENT, owner the
// frame). FCF_SHELLPOSITION places and sizes it; otherwise it starts empty and the caller
// positions it. FCF_MENU and FCF_ICON take menu and icon idResources through the loaders the
// resources install; flags that could not be honoured (no loader, no such resource, and
// FCF_ACCELTABLE, which has no resource here) are left out of *pflCreateFlags on return.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, ULONG* pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flClientStyle, ULONG hmod, ULONG idResources, HWND* phwndClient);

// What WinCreateStdWindow loads menus and icons with (the resources install them).
using FrameMenuLoader = HWND (*)(HWND frame, ULONG hmod, ULONG idMenu);
using FrameIconLoader = HPOINTER (*)(HWND desktop, ULONG hmod, ULONG idIcon);
void setFrameResourceLoaders(FrameMenuLoader menuLoader, FrameIconLoader iconLoader);

// Frames moved by their title bar unless this says no (message boxes without MB_MOVEABLE).
void setFrameMovable(HWND frame, bool movable);
// The frame's border width, title-bar height and the client rectangle its controls leave.
LONG frameBorderWidth(HWND frame);
RECTL frameClientRect(HWND frame);
// Lays the frame controls out again (after adding or removing one).
void formatFrame(HWND frame);

MRESULT FrameWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT TitleBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace pm
