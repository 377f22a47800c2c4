// The runtime's application messages: numbers, names and parameter types, in one table.
//
// ZEPHON_APP_MESSAGES(X) expands X(name, number, mp1 type, mp2 type, result type) with the type codes
// of the window system's registration (24 unsigned 16-bit, 23 signed 16-bit, 25 signed 32-bit, -15
// pointer to characters). The task run registers them all before it creates a window.
#pragma once

#include "pm/core/types.h"

namespace interp {

// clang-format off
#define ZEPHON_APP_MESSAGES(X)                          \
  X(AM_ASKFOCUS,          0x1001,  24, -15, 25)        \
  X(AM_LEAVE_LINE,        0x1002,  24, -15, 23)        \
  X(AM_GIVEFOCUS,         0x1003,  24, -15, 23)        \
  X(AM_LINE_DEACTIVATED,  0x1004,  24, -15, 23)        \
  X(AM_SHOW_VALUE,        0x100b, -15, -15, 25)        \
  X(AM_STORE_VALUE,       0x100c,  24, -15, 25)        \
  X(AM_CHECK_VALUE,       0x100d,  24, -15, 25)        \
  X(AM_STORE_ALL,         0x100e, -15, -15, 25)        \
  X(AM_LINE_COMMAND,      0x100f,  24,  24, 23)        \
  X(AM_BUTTON2,           0x1010,  24,  24, 23)        \
  X(AM_CREATE_FIELDS,     0x1015,  24, -15, 25)        \
  X(AM_INITIALIZE,        0x1016,  24, -15, 25)        \
  X(AM_DISPLAY,           0x1017,  24,  24, 23)        \
  X(AM_DISPLAY_END,       0x1018,  24,  24, 23)        \
  X(AM_INIT_DONE,         0x1019,  24,  24, 23)        \
  X(AM_START_EDIT_OK,     0x101a,  24,  24, 23)        \
  X(AM_QUERY_LINE,        0x101b,  24,  24, 23)        \
  X(AM_SPARE_101C,        0x101c,  24,  24, 23)        \
  X(AM_REFRESH_INPUT,     0x101d,  24,  24, 23)        \
  X(AM_ACTIVATE_WIN,      0x101f,  24,  24, 24)        \
  X(AM_REACTIVATE,        0x1029,  24,  24, 23)        \
  X(AM_NEXT_STEP,         0x1064,  24,  24, 23)        \
  X(AM_EXECUTE,           0x1065,  24,  24, 23)        \
  X(AM_RESUME,            0x1066,  24,  24, 23)        \
  X(AM_SPARE_1067,        0x1067,  24,  24, 23)        \
  X(AM_PUT_WIN,           0x106e,  24,  24, 23)        \
  X(AM_ACCEPT,            0x106f,  24,  24, 23)        \
  X(AM_EDIT,              0x1070,  24,  24, 23)        \
  X(AM_ACCEPT_END,        0x1071,  24,  24, 23)        \
  X(AM_WINDOW_DESIGN,     0x1072,  23, -15, 23)        \
  X(AM_REMOVE_WIN,        0x1079,  24,  24, 23)        \
  X(AM_ZEP_MSG,           0x107a,  24,  24, 23)        \
  X(AM_FIELD_HELP,        0x107b,  24,  24, 23)        \
  X(AM_QUERY_ACCEPTABLE,  0x107c,  24, -15, 25)        \
  X(AM_RUN_END,           0x1080,  24, -15, 25)
// clang-format on

#define ZEPHON_APP_MESSAGE_CONSTANT(name, number, mp1, mp2, result) inline constexpr pm::ULONG name = number;
ZEPHON_APP_MESSAGES(ZEPHON_APP_MESSAGE_CONSTANT)
#undef ZEPHON_APP_MESSAGE_CONSTANT

// Reason codes of AM_RESUME (mp1 low word).
enum ResumeReason : pm::USHORT {
    RESUME_ACCEPT_END = 2,    // desktop: end of an Accept (mp2: subscreen, result)
    RESUME_WINDOW_SHOWN = 3,  // desktop: a window is shown (mp2 low word 1: keep waiting)
    RESUME_DISPLAY_END = 4,   // desktop: a display has finished
    RESUME_MESSAGE_BOX = 5,   // desktop: the answer of a message box
    RESUME_EDIT_END = 6,      // edit window: editing ended (mp2 low word 1, 2 or 3)
    RESUME_RUN_ROUTINE = 7,   // edit window: run the routine at command mp2 low word
    RESUME_START_EDIT = 8,    // desktop: AM_START_EDIT_OK ended the input (the interpreter ignores it)
};

// Registers the 35 messages with their parameter types and names (for the trace); true when every
// registration succeeded.
bool registerAppMessages(pm::HAB hab);

}  // namespace interp
