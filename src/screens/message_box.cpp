/*
 * Turns the program's small numeric codes into platform message boxes and the platform's answers
 * back into codes. ZepMessageBox looks up its strings and hands over to ZepMessageBoxLow, which
 * builds the style, picks the owner and maps the answer. ZepHighMsgBox takes another path: it
 * shows a task field in one of six fixed styles and hands back the raw platform answer. Both paths
 * end in showMessageBox and take the owner from the desktop window of the task.
 */
#include "screens/message_box.h"

#include <cstring>

#include "interp/desktop_link.h"
#include "pm/core/trace.h"
#include "screens/screen_hooks.h"
#include "values/display_conversions.h"

namespace screens {

pm::ULONG showMessageBox(pm::HWND parent, pm::HWND owner, const std::string& text, const std::string& caption,
                         pm::USHORT id, pm::ULONG style) {
    return pm::WinMessageBox(parent, owner, text.c_str(), caption.c_str(), id, style);
}

// Codes without a case fall back quietly: to a plain OK box, to no icon, and to the first button
// as default. For example 8, 1, 2 gives a Yes/No box with a question mark and No as the default.
pm::ULONG zepBoxStyle(short buttons, short icon, short defaultButton) {
    pm::ULONG style = pm::MB_OK;
    switch (buttons) {
        case 2:
            style = pm::MB_OKCANCEL;
            break;
        case 3:
            style = pm::MB_CANCEL;
            break;
        case 4:
            style = pm::MB_ENTER;
            break;
        case 5:
            style = pm::MB_ENTERCANCEL;
            break;
        case 7:
            style = pm::MB_ABORTRETRYIGNORE;
            break;
        case 8:
            style = pm::MB_YESNO;
            break;
        case 9:
            style = pm::MB_YESNOCANCEL;
            break;
        default:
            break;
    }
    switch (icon) {
        case 1:
            style |= pm::MB_ICONQUESTION;
            break;
        case 2:
            style |= pm::MB_ICONEXCLAMATION;
            break;
        case 3:
            style |= pm::MB_ICONHAND;
            break;
        default:
            break;
    }
    if (defaultButton == 2) style |= pm::MB_DEFBUTTON2;
    if (defaultButton == 3) style |= pm::MB_DEFBUTTON3;
    return style;
}

// These numbers are separate from the button-set codes: 8 asks zepBoxStyle for Yes/No, but as an
// answer 8 means No.
short zepAnswerCode(pm::ULONG mbid) {
    switch (mbid) {
        case pm::MBID_ENTER:
            return 1;
        case pm::MBID_OK:
            return 2;
        case pm::MBID_CANCEL:
            return 3;
        case pm::MBID_ABORT:
            return 4;
        case pm::MBID_RETRY:
            return 5;
        case pm::MBID_IGNORE:
            return 6;
        case pm::MBID_YES:
            return 7;
        case pm::MBID_NO:
            return 8;
        default:
            return 9;
    }
}

short ZepMessageBox(short buttons, short icon, short defaultButton, short number) {
    std::string caption = GetString(334);
    // Captions are cut to 49 characters: one of 60 loses its last 11.
    if (caption.size() > 49) caption.resize(49);
    return ZepMessageBoxLow(buttons, icon, defaultButton, GetString(number), caption);
}

short ZepMessageBoxLow(short buttons, short icon, short defaultButton, const std::string& text,
                       const std::string& caption) {
    pm::ULONG style = zepBoxStyle(buttons, icon, defaultButton);
    // Before the task has its desktop no window can own the box: it must hold the whole screen.
    const pm::HWND owner =
        interp::hwndZepDesktop == pm::HWND_DESKTOP ? pm::NULLHANDLE : interp::hwndZepDesktop;
    if (!owner) style |= pm::MB_SYSTEMMODAL;
    return zepAnswerCode(showMessageBox(pm::HWND_DESKTOP, owner, text, caption, 0, style));
}

namespace {
struct HighStyle {
    const char* caption;
    pm::ULONG style;
};
// The position is the code: style 1 is the first row, style 6 the last. Changing the order changes
// what callers get, and a new row also needs the range check in ZepHighMsgBox widened.
constexpr HighStyle kHighStyles[] = {
    {"Quorell HELP MESSAGE", pm::MB_INFORMATION | pm::MB_OK},
    {"Quorell ERROR MESSAGE", pm::MB_ICONHAND | pm::MB_OK},
    {"Quorell WARNING MESSAGE", pm::MB_ICONEXCLAMATION | pm::MB_OK},
    {"Quorell CONFIRM MESSAGE", pm::MB_ICONQUESTION | pm::MB_YESNO},
    {"Quorell CONFIRM MESSAGE", pm::MB_ICONQUESTION | pm::MB_YESNOCANCEL},
    {"Quorell INFORMATION MESSAGE", pm::MB_INFORMATION | pm::MB_OK},
};
}  // namespace

short ZepHighMsgBox(short style, short field, pm::ULONG* answer) {
    // The check must come before the table is indexed with style - 1. The caller's answer is set
    // here too, so it holds a definite value even when no box appears.
    if (style < 1 || style > 6) {
        pm::traceLine("screens: message box style " + std::to_string(style) +
                      " is not one of 1-6; not shown");
        if (answer) *answer = pm::MBID_ERROR;
        return -1;
    }
    char text[256];
    std::memset(text, 0, sizeof text);
    values::TransField(text, field, values::TRANS_FIELD_TO_TEXT, sizeof text);
    // The last byte is forced to zero, so at most 255 characters are shown.
    text[sizeof text - 1] = '\0';
    const HighStyle& s = kHighStyles[style - 1];
    const pm::HWND owner =
        interp::hwndZepDesktop == pm::HWND_DESKTOP ? pm::NULLHANDLE : interp::hwndZepDesktop;
    const pm::ULONG raw =
        showMessageBox(pm::HWND_DESKTOP, owner, text, s.caption, 20, s.style | pm::MB_MOVEABLE);
    if (answer) *answer = raw;
    // The return value tells only whether the box was shown; which button was pressed is in
    // *answer, which may be null if the caller does not care.
    return raw == pm::MBID_ERROR ? -1 : 0;
}

}  // namespace screens
