/*
 * Gives field windows that sit on the platform's own controls their common steps. A new control
 * gets its private data and a replacement procedure in one call; the helpers then ask the line
 * window for permission, judge typed characters and replay a kept click. Values travel both ways:
 * stored bytes become display text cut to the field's width, and typed text is padded with blanks
 * and converted back, with an error alarm when the conversion refuses it.
 */
#include "screens/control_field.h"

#include <algorithm>
#include <vector>

#include "interp/app_messages.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "screens/field_common.h"
#include "screens/private_area.h"
#include "task/field_storage.h"
#include "values/display_conversions.h"

namespace screens {

bool subclassControl(pm::HWND hwnd, void* data, pm::PFNWP proc, pm::PFNWP* original) {
    // The data goes in first, so that the new procedure finds it on the very first message it
    // gets.
    if (!ZepWinSetWindowPtr(hwnd, 0, data)) {
        allocationTones(false);
        return false;
    }
    const pm::PFNWP before = pm::WinSubclassWindow(hwnd, proc);
    // The platform returns the procedure it replaced. If that is proc itself, the control was
    // already subclassed, and keeping it as the original would make proc pass messages to itself
    // without end.
    if (before && before != proc) *original = before;
    return true;
}

_ZepRadioButtonData* newChoiceData(const task::_WindowFields& record, int width, bool radio) {
    auto* d = newFieldData<_ZepRadioButtonData>(record, ' ', radio);
    if (!d) return nullptr;
    d->Size = static_cast<std::int16_t>(width);
    d->sVectorID = record.sInFieldPtr;
    d->Style = static_cast<std::int16_t>(record.cStyle);
    return d;
}

void setControlColours(pm::HWND hwnd, const std::int32_t atr[2]) {
    pm::LONG back = atr[1], fore = atr[0];
    pm::WinSetPresParam(hwnd, pm::PP_BACKGROUNDCOLORINDEX, sizeof back, &back);
    pm::WinSetPresParam(hwnd, pm::PP_FOREGROUNDCOLORINDEX, sizeof fore, &fore);
    pm::WinSetPresParam(hwnd, pm::PP_HILITEBACKGROUNDCOLORINDEX, sizeof fore, &fore);
    pm::WinSetPresParam(hwnd, pm::PP_HILITEFOREGROUNDCOLORINDEX, sizeof back, &back);
}

bool fieldAcceptable(pm::HWND hwnd) {
    // Sent rather than posted, because the caller needs the answer before it can treat the click.
    return pm::WinSendMsg(pm::WinQueryWindow(hwnd, pm::QW_PARENT), interp::AM_QUERY_ACCEPTABLE,
                          pm::MPFROMSHORT(pm::WinQueryWindowUShort(hwnd, pm::QWS_ID)), pm::MPVOID) != 0;
}

bool holdsFocus(pm::HWND hwnd) {
    const pm::HWND focus = pm::WinQueryFocus(pm::HWND_DESKTOP);
    return focus && pm::WinIsChild(focus, hwnd);
}

namespace {
const task::_FldStruct* fieldOf(std::uint16_t field) {
    return field < task::tableCount(task::SLOT_FIELDS) ? &task::pFldStruct[field] : nullptr;
}
std::string cut(std::string s, int width) {
    if (width > 0 && static_cast<int>(s.size()) > width) s.resize(static_cast<std::size_t>(width));
    return s;
}
}  // namespace

std::string choiceText(std::uint16_t vector, int index, int width) {
    const task::_FldStruct* vec = fieldOf(vector);
    if (!vec || index < 0) return {};
    std::vector<char> stored(std::max<std::size_t>(vec->sLength, 16) + 1, '\0');
    std::vector<char> text(values::displayTextCapacity(vec->Format) + 1, '\0');
    if (task::VectGetValue(static_cast<short>(vector), static_cast<std::uint16_t>(index), stored.data()) != 0)
        return {};
    values::TransNum2Text(stored.data(), text.data(), vec->Format, text.size());
    return cut(text.data(), width);
}

std::string fieldText(std::uint16_t field, int width) {
    char text[kStringCells + 2] = {};
    values::TransField(text, static_cast<short>(field), values::TRANS_FIELD_TO_TEXT, sizeof text);
    // Ends the text inside the array whatever the conversion wrote, before cut builds a string
    // from it.
    text[kStringCells] = '\0';
    return cut(text, width);
}

namespace {
// A text of 2 characters for size 5 gets 3 blanks. For a size above kStringCells the text is cut
// there, but the blanks still fill it up to size.
std::string padded(std::string text, int size) {
    text = cut(std::move(text), std::min(size, kStringCells));
    if (static_cast<int>(text.size()) < size) text.resize(static_cast<std::size_t>(size), ' ');
    return text;
}
}  // namespace

bool storeFieldText(std::uint16_t field, const std::string& text, int size) {
    std::string buffer = padded(text, size);
    buffer.push_back('\0');
    if (values::TransField(buffer.data(), static_cast<short>(field), values::TRANS_TEXT_TO_FIELD,
                           buffer.size()) == 0)
        return true;
    pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_ERROR);
    return false;
}

bool textConverts(std::uint16_t field, const std::string& text, int size) {
    const task::_FldStruct* f = fieldOf(field);
    // A number outside the field table has no format to test against, so the text passes.
    if (!f) return true;
    std::string buffer = padded(text, size);
    buffer.push_back('\0');
    std::vector<char> stored(std::max<std::size_t>(f->sLength, 16) + 8, '\0');
    if (values::TransText2Num(buffer.c_str(), stored.data(), f->Format, buffer.size()) == 0) return true;
    pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_ERROR);
    return false;
}

std::string withoutTrailingBlanks(std::string text) {
    const std::size_t end = text.find_last_not_of(' ');
    // For "ab  " the last non-blank is at 1, so 2 characters stay; an empty or all-blank text
    // finds none and becomes empty.
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

bool refusedByType(std::uint16_t field, pm::MPARAM mp1, pm::MPARAM mp2) {
    const pm::CHARMSG c = pm::charMsg(mp1, mp2);
    // Virtual keys and key releases are not judged here, so editing keys get through whatever the
    // field's type.
    if (!(c.fs & pm::KC_CHAR) || (c.fs & (pm::KC_VIRTUALKEY | pm::KC_KEYUP))) return false;
    const char type =
        field < task::tableCount(task::SLOT_FIELDS) ? task::pFldStruct[field].Format.cType : 'X';
    return !typeAcceptsChar(type, c.chr);
}

std::string controlText(pm::HWND hwnd) {
    std::string text(static_cast<std::size_t>(std::max<pm::LONG>(pm::WinQueryWindowTextLength(hwnd), 0)) + 1,
                     '\0');
    // The buffer had one cell more than the text for the terminator; now it shrinks to the count
    // really copied.
    text.resize(static_cast<std::size_t>(
        pm::WinQueryWindowText(hwnd, static_cast<pm::LONG>(text.size()), text.data())));
    return text;
}

void replayClick(pm::PFNWP proc, pm::HWND hwnd, pm::MPARAM mp1, pm::MPARAM mp2) {
    // Called directly, not posted: both halves of the click are done when this returns.
    proc(hwnd, pm::WM_BUTTON1DOWN, mp1, mp2);
    proc(hwnd, pm::WM_BUTTON1UP, mp1, mp2);
}

}  // namespace screens
