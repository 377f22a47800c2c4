// The message table: one list gives the message constants, their names and the kinds of their
// parameters, so the trace and the message spy name every message the same way.
#pragma once

#include <span>
#include <string>

#include "pm/core/types.h"

namespace pm {

// How a parameter is shown in the trace.
enum class ParamKind : unsigned char { None, UShort, Short, Long, ULong, TwoShorts, Hwnd, Pointer, String };

// X(name, number, mp1 kind, mp2 kind)
#define PM_SYSTEM_MESSAGES(X)                         \
    X(WM_NULL, 0x0000, None, None)                    \
    X(WM_CREATE, 0x0001, Pointer, Pointer)            \
    X(WM_DESTROY, 0x0002, None, None)                 \
    X(WM_OTHERWINDOWDESTROYED, 0x0003, Hwnd, None)    \
    X(WM_ENABLE, 0x0004, UShort, None)                \
    X(WM_SHOW, 0x0005, UShort, None)                  \
    X(WM_MOVE, 0x0006, None, None)                    \
    X(WM_SIZE, 0x0007, TwoShorts, TwoShorts)          \
    X(WM_ADJUSTWINDOWPOS, 0x0008, Pointer, None)      \
    X(WM_CALCVALIDRECTS, 0x0009, Pointer, Pointer)    \
    X(WM_SETWINDOWPARAMS, 0x000a, Pointer, None)      \
    X(WM_QUERYWINDOWPARAMS, 0x000b, Pointer, None)    \
    X(WM_HITTEST, 0x000c, TwoShorts, None)            \
    X(WM_ACTIVATE, 0x000d, UShort, Hwnd)              \
    X(WM_SETFOCUS, 0x000f, Hwnd, UShort)              \
    X(WM_SETSELECTION, 0x0010, UShort, None)          \
    X(WM_COMMAND, 0x0020, UShort, TwoShorts)          \
    X(WM_SYSCOMMAND, 0x0021, UShort, TwoShorts)       \
    X(WM_HELP, 0x0022, UShort, TwoShorts)             \
    X(WM_PAINT, 0x0023, None, None)                   \
    X(WM_TIMER, 0x0024, UShort, None)                 \
    X(WM_CLOSE, 0x0029, None, None)                   \
    X(WM_QUIT, 0x002a, None, None)                    \
    X(WM_SYSCOLORCHANGE, 0x002b, ULong, None)         \
    X(WM_SYSVALUECHANGED, 0x002d, UShort, UShort)     \
    X(WM_PRESPARAMCHANGED, 0x002f, ULong, None)       \
    X(WM_CONTROL, 0x0030, TwoShorts, ULong)           \
    X(WM_VSCROLL, 0x0031, UShort, TwoShorts)          \
    X(WM_HSCROLL, 0x0032, UShort, TwoShorts)          \
    X(WM_INITMENU, 0x0033, UShort, Hwnd)              \
    X(WM_MENUSELECT, 0x0034, TwoShorts, Hwnd)         \
    X(WM_MENUEND, 0x0035, UShort, Hwnd)               \
    X(WM_DRAWITEM, 0x0036, UShort, Pointer)           \
    X(WM_MEASUREITEM, 0x0037, Short, Pointer)         \
    X(WM_CONTROLPOINTER, 0x0038, UShort, ULong)       \
    X(WM_QUERYDLGCODE, 0x003a, Pointer, None)         \
    X(WM_INITDLG, 0x003b, Hwnd, Pointer)              \
    X(WM_SUBSTITUTESTRING, 0x003c, UShort, None)      \
    X(WM_MATCHMNEMONIC, 0x003d, UShort, None)         \
    X(WM_SAVEAPPLICATION, 0x003e, None, None)         \
    X(WM_FLASHWINDOW, 0x0040, UShort, None)           \
    X(WM_FORMATFRAME, 0x0041, Pointer, Pointer)       \
    X(WM_UPDATEFRAME, 0x0042, ULong, None)            \
    X(WM_FOCUSCHANGE, 0x0043, Hwnd, TwoShorts)        \
    X(WM_SETBORDERSIZE, 0x0044, Short, Short)         \
    X(WM_TRACKFRAME, 0x0045, UShort, None)            \
    X(WM_MINMAXFRAME, 0x0046, Pointer, None)          \
    X(WM_SETICON, 0x0047, ULong, None)                \
    X(WM_QUERYICON, 0x0048, None, None)               \
    X(WM_SETACCELTABLE, 0x0049, ULong, None)          \
    X(WM_QUERYACCELTABLE, 0x004a, None, None)         \
    X(WM_TRANSLATEACCEL, 0x004b, Pointer, None)       \
    X(WM_QUERYTRACKINFO, 0x004c, UShort, Pointer)     \
    X(WM_QUERYBORDERSIZE, 0x004d, Pointer, None)      \
    X(WM_NEXTMENU, 0x004e, Hwnd, UShort)              \
    X(WM_ERASEBACKGROUND, 0x004f, ULong, Pointer)     \
    X(WM_QUERYFRAMEINFO, 0x0050, None, None)          \
    X(WM_QUERYFOCUSCHAIN, 0x0051, UShort, Hwnd)       \
    X(WM_CALCFRAMERECT, 0x0053, Pointer, UShort)      \
    X(WM_WINDOWPOSCHANGED, 0x0055, Pointer, ULong)    \
    X(WM_QUERYFRAMECTLCOUNT, 0x0059, None, None)      \
    X(WM_MOUSEMOVE, 0x0070, TwoShorts, TwoShorts)     \
    X(WM_BUTTON1DOWN, 0x0071, TwoShorts, TwoShorts)   \
    X(WM_BUTTON1UP, 0x0072, TwoShorts, TwoShorts)     \
    X(WM_BUTTON1DBLCLK, 0x0073, TwoShorts, TwoShorts) \
    X(WM_BUTTON2DOWN, 0x0074, TwoShorts, TwoShorts)   \
    X(WM_BUTTON2UP, 0x0075, TwoShorts, TwoShorts)     \
    X(WM_BUTTON2DBLCLK, 0x0076, TwoShorts, TwoShorts) \
    X(WM_BUTTON3DOWN, 0x0077, TwoShorts, TwoShorts)   \
    X(WM_BUTTON3UP, 0x0078, TwoShorts, TwoShorts)     \
    X(WM_BUTTON3DBLCLK, 0x0079, TwoShorts, TwoShorts) \
    X(WM_CHAR, 0x007a, ULong, TwoShorts)              \
    X(WM_VIOCHAR, 0x007b, ULong, TwoShorts)

// Every message list (this one and each control header's) expands into its constants with this and
// into its entries of the name table with PM_MESSAGE_INFO, so a constant never lacks its name.
#define PM_DEFINE_MESSAGE_CONSTANT(name, number, kind1, kind2) inline constexpr ULONG name = number;
PM_SYSTEM_MESSAGES(PM_DEFINE_MESSAGE_CONSTANT)

inline constexpr ULONG WM_MOUSEFIRST = WM_MOUSEMOVE;
inline constexpr ULONG WM_MOUSELAST = WM_BUTTON3DBLCLK;
// Application messages start here; the runtime registers its own from WM_USER + 1 on.
inline constexpr ULONG WM_USER = 0x1000;

struct MessageInfo {
    ULONG msg = 0;
    const char* name = nullptr;
    ParamKind mp1 = ParamKind::None;
    ParamKind mp2 = ParamKind::None;
    ParamKind result = ParamKind::None;
    bool application = false;  // registered by the program: these are traced
};
#define PM_MESSAGE_INFO(name, number, kind1, kind2) \
    MessageInfo{number, #name, ParamKind::kind1, ParamKind::kind2, ParamKind::None, false},

// Data type codes of WinRegisterUserMsg; a negative code is a pointer to that type.
inline constexpr LONG DTYP_SHORT = 23;
inline constexpr LONG DTYP_USHORT = 24;
inline constexpr LONG DTYP_LONG = 25;
inline constexpr LONG DTYP_ULONG = 26;
inline constexpr LONG DTYP_CHAR = 15;
inline constexpr LONG DTYP_PCH = -15;
inline constexpr LONG RUM_IN = 1;
inline constexpr LONG RUM_OUT = 2;
inline constexpr LONG RUM_INOUT = 3;

// Registers an application message (number >= WM_USER) with its parameter and result types; the
// name, when given, is what the trace prints. Registering a number again replaces its entry.
// Fails for a number below WM_USER or an unknown data type code.
BOOL WinRegisterUserMsg(HAB hab, ULONG msgid, LONG datatype1, LONG dir1, LONG datatype2, LONG dir2,
                        LONG datatyper, const char* name = nullptr);

// Adds names for the messages a control class defines (BM_*, EM_*, LM_* …), for the trace and spy.
void registerMessageNames(std::span<const MessageInfo> table);

// The entry of a message, or null when nothing names it.
const MessageInfo* messageInfo(ULONG msg);
// "WM_PAINT", "AM_EXECUTE", or "0x1234" for an unnamed message.
std::string messageName(ULONG msg);
// One parameter as the trace shows it ("12", "0x0001:0x0002", "\"text\"", a window name …).
std::string formatParam(ParamKind kind, MPARAM mp);
// Forgets the registered messages (WinTerminate does this; the system table stays).
void resetRegisteredMessages();

}  // namespace pm
