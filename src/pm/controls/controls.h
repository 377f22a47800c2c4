// The standard control classes: their names, the codes they answer WM_QUERYDLGCODE with, the
// command sources of WM_COMMAND, and the one table that registers every class.
#pragma once

#include "pm/core/types.h"

namespace pm {

// Public class names of the standard controls.
inline constexpr PCSZ WC_FRAME = "#1";
inline constexpr PCSZ WC_COMBOBOX = "#2";
inline constexpr PCSZ WC_BUTTON = "#3";
inline constexpr PCSZ WC_MENU = "#4";
inline constexpr PCSZ WC_STATIC = "#5";
inline constexpr PCSZ WC_ENTRYFIELD = "#6";
inline constexpr PCSZ WC_LISTBOX = "#7";
inline constexpr PCSZ WC_SCROLLBAR = "#8";
inline constexpr PCSZ WC_TITLEBAR = "#9";
inline constexpr PCSZ WC_MLE = "#10";

// WM_QUERYDLGCODE replies: what kind of item a dialog is moving through.
inline constexpr ULONG DLGC_ENTRYFIELD = 0x0001;
inline constexpr ULONG DLGC_BUTTON = 0x0002;
inline constexpr ULONG DLGC_RADIOBUTTON = 0x0004;
inline constexpr ULONG DLGC_STATIC = 0x0008;
inline constexpr ULONG DLGC_DEFAULT = 0x0010;
inline constexpr ULONG DLGC_PUSHBUTTON = 0x0020;
inline constexpr ULONG DLGC_CHECKBOX = 0x0040;
inline constexpr ULONG DLGC_SCROLLBAR = 0x0080;
inline constexpr ULONG DLGC_MENU = 0x0100;
inline constexpr ULONG DLGC_TABONCLICK = 0x0200;
inline constexpr ULONG DLGC_MLE = 0x0400;

// Low word of WM_COMMAND's mp2: where the command came from; the high word is TRUE for the mouse.
inline constexpr USHORT CMDSRC_OTHER = 0;
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;

// Registers every standard control class with the window system and names their messages for
// the trace. WinInitialize does it, every time (WinTerminate forgets the classes).
BOOL registerStandardControls(HAB hab);

// Sends WM_CONTROL(id, code) with the control's handle to its owner.
MRESULT notifyOwner(HWND control, USHORT code);

}  // namespace pm
