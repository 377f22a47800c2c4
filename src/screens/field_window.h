// The field-window skeleton: the one window procedure of every field window of our own classes.
// It answers the line window's protocol the same way for every kind -- the focus asked for on a
// click and taken when AM_GIVEFOCUS comes (the click's position is kept and replayed then), the
// right click that abandons the input, released keys, AM_SHOW_VALUE / AM_INITIALIZE / AM_CHECK_VALUE
// / AM_STORE_VALUE, and the release of the private data at WM_DESTROY and WM_CLOSE -- and leaves
// to a small editor what differs: how the kind draws, edits, checks and stores its text.
//
// Adding a field kind:
//   1. One editor file, <kind>_field.h/.cpp, with
//      - the kind's private data in field_data.h (a kind that takes input keeps CursorPos, where the
//        skeleton records a click);
//      - a `constexpr FieldEditor<Data> kEditor{...}` naming the kind's functions;
//      - its window procedure, one line: `return fieldWindowProc(kEditor, hwnd, msg, mp1, mp2);`
//      - an AttachFieldData function (field_kinds.h) that hands a new window its private data.
//   2. The kind's row in kFieldKinds (field_kinds.cpp): the window procedure and the attach
//      function. The row registers the class and makes the line window create the kind's windows;
//      nothing else changes. A kind over a platform control (button, combo box, entry field ...)
//      fills the same two columns: its attach function subclasses the control and keeps the
//      control's procedure, its subclass procedure calls fieldWindowProc and passes what the
//      editor leaves to the control on to that procedure instead of the default one.
#pragma once

#include "pm/core/input.h"
#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"

namespace screens {

// The editor of one field kind. A member left out (null) takes the skeleton's default, named at each.
template <class Data>
struct FieldEditor {
    // The names in the kind's failure boxes: its procedure's ("TextWndProc"), which titles them, and
    // the text shown when WM_DESTROY or WM_CLOSE finds no private data (null: no box).
    struct Names {
        const char* proc = nullptr;
        const char* releaseFailure = nullptr;
    } names = {};
    // AM_CREATE_FIELDS: the private data is in place. Null: nothing to set up.
    void (*setUp)(pm::HWND, Data*) = nullptr;
    // WM_PAINT: the update rectangle. Null only over a platform control, which then paints itself.
    void (*paint)(pm::HWND, pm::HPS, const pm::RECTL& update, Data*) = nullptr;
    // AM_SHOW_VALUE: the field's value from field storage into the window; 0, or non-zero for a
    // problem. Never null.
    short (*load)(pm::HWND, Data*) = nullptr;
    // AM_INITIALIZE. Null: load (AM_SHOW_VALUE sent to itself) and repaint, with the load's reply.
    short (*initialize)(pm::HWND, Data*) = nullptr;
    // AM_CHECK_VALUE and AM_STORE_VALUE: 0 accepted (and stored), 1 refused. Null: 0.
    short (*check)(pm::HWND, Data*) = nullptr;
    short (*store)(pm::HWND, Data*) = nullptr;
    // The input. A kind without `key` takes none: its focus changes, clicks and keys go to the
    // default procedure (keys so on to the line window), AM_GIVEFOCUS only takes the keyboard.
    // WM_CHAR, a key pressed: 1 consumed, 0 on to the line window.
    short (*key)(pm::HWND, Data*, const pm::CHARMSG&) = nullptr;
    // WM_SETFOCUS gaining the input: show the caret (losing it removes the caret).
    void (*showCaret)(pm::HWND, Data*) = nullptr;
    // A click while the field holds the input, CursorPos the click: the caret there.
    void (*caretToClick)(pm::HWND, Data*) = nullptr;
    // AM_GIVEFOCUS, the keyboard just taken and the old caret gone: the caret from CursorPos (the
    // click that asked for the focus, or where the last drawing left it) and the text drawn.
    void (*takeFocus)(pm::HWND, Data*) = nullptr;
    // A kind over a platform control: the procedure its subclassing replaced. The private data is
    // then in the private-area table, every message the kind leaves alone (painting too, when
    // `paint` is null) goes on to that procedure, and the data is released by the last window whose
    // entry points to it (the buttons of a radio group share one record).
    const pm::PFNWP* control = nullptr;
    // The control's own input (focus, clicks, keys, AM_GIVEFOCUS): true when the kind replied in
    // *reply, false to hand the message on to the control.
    bool (*controlMessage)(pm::HWND, Data*, pm::ULONG, pm::MPARAM, pm::MPARAM, pm::MRESULT* reply) = nullptr;
};

template <class Data>
pm::MRESULT fieldWindowProc(const FieldEditor<Data>& editor, pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1,
                            pm::MPARAM mp2);

// The parts of the skeleton that do not depend on the kind of data.
namespace field_window_detail {
// WM_BUTTON1DOWN without the focus: asks the line window for it; the reply.
pm::MRESULT askFocus(pm::HWND hwnd, const char* procName);
// WM_BUTTON2DOWN: the input is abandoned; the reply.
pm::MRESULT abandonInput(pm::HWND hwnd);
// AM_INITIALIZE by default: AM_SHOW_VALUE sent to itself, the window invalidated.
pm::MRESULT loadAndRepaint(pm::HWND hwnd);
void takeKeyboard(pm::HWND hwnd);
// The messages of the input: focus changes, clicks, keys.
template <class Data>
pm::MRESULT inputMessage(const FieldEditor<Data>& editor, pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1,
                         pm::MPARAM mp2, Data* d);
}  // namespace field_window_detail

}  // namespace screens

#include "interp/app_messages.h"
#include "pm/core/messages.h"
#include "pm/core/window.h"
#include "pm/gpi/window_paint.h"
#include "screens/field_common.h"
#include "screens/private_area.h"

template <class Data>
pm::MRESULT screens::fieldWindowProc(const FieldEditor<Data>& editor, pm::HWND hwnd, pm::ULONG msg,
                                     pm::MPARAM mp1, pm::MPARAM mp2) {
    namespace detail = field_window_detail;
    const pm::PFNWP control = editor.control ? *editor.control : nullptr;
    auto* d = control ? static_cast<Data*>(ZepWinQueryWindowPtr(hwnd, 0)) : fieldData<Data>(hwnd);
    if (msg == pm::WM_DESTROY || msg == pm::WM_CLOSE) {
        if (control)
            return releaseControlField(hwnd, d, msg, mp1, mp2, editor.names.releaseFailure, editor.names.proc,
                                       control);
        return releaseField(hwnd, d, msg, mp1, mp2, editor.names.releaseFailure, editor.names.proc);
    }
    if (control && !d) return control(hwnd, msg, mp1, mp2);
    if (!d) return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    const bool input = editor.key != nullptr;
    switch (msg) {
        case interp::AM_CREATE_FIELDS:
            if (editor.setUp) editor.setUp(hwnd, d);
            return pm::MRESULT{};
        case pm::WM_PAINT: {
            if (!editor.paint) break;
            pm::PaintPS ps(hwnd);
            if (ps) editor.paint(hwnd, ps.hps(), ps.rect(), d);
            return pm::MRESULT{};
        }
        case interp::AM_SHOW_VALUE:
            return pm::MRFROMSHORT(static_cast<pm::USHORT>(editor.load(hwnd, d)));
        case interp::AM_INITIALIZE:
            if (editor.initialize)
                return pm::MRFROMSHORT(static_cast<pm::USHORT>(editor.initialize(hwnd, d)));
            return detail::loadAndRepaint(hwnd);
        case interp::AM_CHECK_VALUE:
            return pm::MRFROMSHORT(static_cast<pm::USHORT>(editor.check ? editor.check(hwnd, d) : 0));
        case interp::AM_STORE_VALUE:
            return pm::MRFROMSHORT(static_cast<pm::USHORT>(editor.store ? editor.store(hwnd, d) : 0));
        case interp::AM_GIVEFOCUS:
            if (control) break;
            detail::takeKeyboard(hwnd);
            if (input) {
                removeCaret(hwnd);
                editor.takeFocus(hwnd, d);
            }
            return pm::MRESULT{};
        default:
            break;
    }
    if (control) {
        if (msg == pm::WM_BUTTON2DOWN) return detail::abandonInput(hwnd);
        pm::MRESULT reply{};
        if (editor.controlMessage && editor.controlMessage(hwnd, d, msg, mp1, mp2, &reply)) return reply;
        return control(hwnd, msg, mp1, mp2);
    }
    if constexpr (!requires { d->CursorPos[0]; }) {
        return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);  // data without a caret takes no input
    } else {
        if (!input) return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
        return detail::inputMessage(editor, hwnd, msg, mp1, mp2, d);
    }
}

template <class Data>
pm::MRESULT screens::field_window_detail::inputMessage(const FieldEditor<Data>& editor, pm::HWND hwnd,
                                                       pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
                                                       Data* d) {
    switch (msg) {
        case pm::WM_SETFOCUS:
            if (pm::SHORT1FROMMP(mp2))
                editor.showCaret(hwnd, d);
            else
                removeCaret(hwnd);
            return pm::MRESULT{};
        case pm::WM_BUTTON1DOWN:
        case pm::WM_BUTTON1DBLCLK:
            d->CursorPos[0] = static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1));
            d->CursorPos[1] = static_cast<std::int16_t>(pm::SHORT2FROMMP(mp1));
            if (!hasFocus(hwnd)) return askFocus(hwnd, editor.names.proc);
            removeCaret(hwnd);
            editor.caretToClick(hwnd, d);
            return pm::MRESULT{};
        case pm::WM_BUTTON2DOWN:
            return abandonInput(hwnd);
        case pm::WM_CHAR: {
            const pm::CHARMSG c = pm::charMsg(mp1, mp2);
            if (c.fs & pm::KC_KEYUP) return keyReleased(hwnd, msg, mp1, mp2, c);
            if (editor.key(hwnd, d, c)) return pm::MRESULT{};
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        default:
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
