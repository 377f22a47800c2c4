/*
 * Edits numbers in a right-aligned row of character cells that the code draws and edits itself.
 * load() turns the stored value into text at the right end of String, NumericCharInput changes the
 * cells key by key, and check() and store() convert the text back. The caret cell kltIndex, the
 * visible range LeftChar to RightChar and the pixel position CursorPos are shared by editing,
 * sliding and drawing, so they must change together. The set-up has to come before showing a
 * value, as it measures the font and places the caret.
 */
#include "screens/numeric_field.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "interp/app_messages.h"
#include "pm/core/caret.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/window_paint.h"
#include "screens/display_services.h"
#include "screens/field_common.h"
#include "screens/field_window.h"
#include "screens/message_box.h"
#include "screens/text_field.h"
#include "task/field_storage.h"
#include "task/task_tables.h"
#include "values/display_conversions.h"
#include "values/value_conversions.h"

namespace screens {

namespace {

// The field id is used directly as an index, so it must name an existing field.
const task::_FldFormat& formatOf(const _ZepHebrStrData* d) {
    return task::pFldStruct[d->sFieldID].Format;
}

bool decimalType(char type) {
    return type == 'F' || type == 'R';
}

// The subtype is a digit character here: '2' gives 2 decimals. The result means nothing for a
// subtype such as 'I'.
int decimalsOf(const _ZepHebrStrData* d) {
    return formatOf(d).cSubType - '0';
}

// Cells up to and including the last non-blank one; 0 for a blank field.
int usedLength(const _ZepHebrStrData* d) {
    for (int i = d->Size - 1; i >= 0; --i)
        if (d->String[i] != ' ') return i + 1;
    return 0;
}

// The start of the rightmost run of digits, signs and points: the number the field holds.
int numberStart(const _ZepHebrStrData* d) {
    // Starts at the last non-blank cell and walks left. In a field of 9 cells holding "   -12.50"
    // it goes from cell 8 to cell 3, the sign. The last cell itself is taken without a test, so a
    // stray character there still reaches the conversion.
    int start = usedLength(d) - 1;
    if (start < 0) return 0;
    auto partOfNumber = [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; };
    while (start > 0 && partOfNumber(d->String[start - 1])) --start;
    return start;
}

// The length passed includes the terminating zero: with Size 8 and the number starting at cell 3
// it is 6.
short convertNumber(const _ZepHebrStrData* d, unsigned char* out) {
    const int start = numberStart(d);
    return values::TransText2Num(d->String + start, out, formatOf(d),
                                 static_cast<std::size_t>(d->Size - start) + 1);
}

void setUpCaretStart(pm::HWND hwnd, _ZepHebrStrData* d) {
    const char type = fieldType(d);
    const int dec = decimalsOf(d);
    if (decimalType(type) && dec > 0 && d->Size - dec - 2 >= 0) {
        // The caret starts on the last integer digit: with Size 8 and 2 decimals it is cell 4,
        // just left of the point in cell 5. Without decimals, or when the field is too narrow for
        // them, it starts in the last cell at the right edge.
        d->kltIndex = static_cast<std::int16_t>(d->Size - dec - 2);
        d->CursorPos[0] = 0;
    } else {
        d->kltIndex = static_cast<std::int16_t>(d->Size - 1);
        pm::WindowPS ps(hwnd);
        pm::RECTL area;
        ZepSetWinRect(hwnd, ps.hps(), &area);
        d->CursorPos[0] = static_cast<std::int16_t>(area.xRight);
    }
    d->RightChar = static_cast<std::int16_t>(d->Size - 1);
    d->LeftChar = 0;
}

// Brings the caret to the last cell and makes the whole range of cells count as visible. check()
// and store() both do this before converting, so the caret does not stay where the user left it.
void resetForCheck(_ZepHebrStrData* d) {
    d->kltIndex = static_cast<std::int16_t>(d->Size - 1);
    d->CursorPos[0] = static_cast<std::int16_t>(d->cleanLength * d->blankWidth);
    d->RightChar = static_cast<std::int16_t>(d->Size - 1);
    d->LeftChar = 0;
}

short load(pm::HWND, _ZepHebrStrData* d) {
    // The extra cell is for the terminator, which is written at the end of this method.
    std::memset(d->String, ' ', static_cast<std::size_t>(d->Size) + 1);
    const task::_FldStruct& fld = task::pFldStruct[d->sFieldID];
    const auto field = static_cast<short>(d->sFieldID);
    // The stored bytes are read into the values' own buffer: a text field may be longer than any here.
    const std::uint8_t* stored = nullptr;
    char text[kStringCells + 2] = {};
    switch (fld.Format.cType) {
        case 'X':
            // The copy is bounded by the shorter of field and window, since a stored text may be
            // wider than the cells.
            if (values::readFieldValue(field, 0, &stored) == 0)
                std::memcpy(d->String, stored,
                            std::min<std::size_t>(fld.sLength, static_cast<std::size_t>(d->Size)));
            break;
        case 'F':
        case 'R':
        case 'B':
        case 'I':
        case 'L':
            if (values::readFieldValue(field, 8, &stored) == 0 &&
                values::TransNum2Text(stored, text, fld.Format, sizeof text) == 0)
                std::memcpy(d->String, text,
                            std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(d->Size)));
            break;
        default:
            break;  // M and Z have no text form here: the field shows blank
    }
    // Zero bytes become blanks because usedLength() and the editing code recognise empty cells by
    // the blank.
    for (int i = 0; i < d->Size; ++i)
        if (d->String[i] == '\0') d->String[i] = ' ';
    const int n = usedLength(d);
    // Moves the text to the right end: "12.50" in 8 cells goes from cell 0 to cell 3, and cells 0
    // to 2 become blank. A blank or full field needs no move.
    if (n > 0 && n < d->Size) {
        std::memmove(d->String + (d->Size - n), d->String, static_cast<std::size_t>(n));
        std::memset(d->String, ' ', static_cast<std::size_t>(d->Size - n));
    }
    d->String[d->Size] = '\0';
    return 0;
}

short store(pm::HWND, _ZepHebrStrData* d) {
    resetForCheck(d);
    const task::_FldStruct& fld = task::pFldStruct[d->sFieldID];
    const auto field = static_cast<short>(d->sFieldID);
    const char type = fld.Format.cType;
    unsigned char buffer[kStringCells] = {};
    if (type == 'M' || type == 'Z') return 0;  // no stored form is written from this window
    std::string text(d->String, static_cast<std::size_t>(d->Size));
    // VsHighPut is given no length, so the text must cover the whole stored field: a window of 10
    // cells over a field of 15 adds five blanks.
    text.resize(std::max<std::size_t>(fld.sLength, text.size()), ' ');
    // A blank field is stored without the number check: type X as blanks, type B as a converted
    // "0", and the others as zero bytes.
    if (usedLength(d) == 0) {
        if (type == 'X') {
            task::VsHighPut(field, text.data());
        } else {
            if (type == 'B') values::TransText2Num("0", buffer, fld.Format, 2);
            task::VsHighPut(field, buffer);
        }
        return 0;
    }
    // Type X must read as a number too, although its text is what gets stored. On failure nothing
    // is written and 1 is returned.
    if (convertNumber(d, buffer) != 0) {
        pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_ERROR);
        return 1;
    }
    task::VsHighPut(field, type == 'X' ? static_cast<const void*>(text.data()) : buffer);
    return 0;
}

// HebCurs2Index reads the field's record, so the style is 'I' just for this lookup and is put back
// afterwards.
void lookUpAsInteger(pm::HWND hwnd, _ZepHebrStrData* d) {
    const std::uint16_t style = d->Style;
    d->Style = 'I';
    pm::WindowPS ps(hwnd);
    HebCurs2Index(hwnd, ps.hps(), d);
    d->Style = style;
}

void alarm() {
    pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
}

// The tests a typed character must pass before it enters; false after sounding the alarm.
bool characterMayEnter(_ZepHebrStrData* d, char c, int& k) {
    // k is a reference because making room for a decimal moves the caret cell. On false the caller
    // sounds the alarm.
    char* s = d->String;
    const int size = d->Size;
    const char type = fieldType(d);
    const bool calcType = decimalType(type) || type == 'X';
    const char* point = static_cast<const char*>(std::memchr(s, '.', static_cast<std::size_t>(size)));
    const int p = point ? static_cast<int>(point - s) : -1;
    const short where = WhereIsDecimalPoint(d);
    const int dec = decimalsOf(d);
    if (calcType && d->kltInsMode && (where == 0 || where == 1)) {
        // The decimals are already full, so a digit enters only if a final zero can be given up.
        // With 2 decimals, "   12.00" and the caret on the point, the text shifts right to "
        // 12.0" and k goes from 5 to 6. The caller's insertion of 5 then shifts the left part
        // back, giving "   12.50".
        if (size - p - 1 >= dec) {
            if (!(s[size - 1] == '0' && k - p < dec)) return false;
            std::memmove(s + 1, s, static_cast<std::size_t>(size - 1));
            s[0] = ' ';
            ++k;
            d->RightChar = static_cast<std::int16_t>(std::min(size - 1, d->RightChar + 1));
        }
    } else if (calcType && d->kltInsMode && where == 2) {
        // Counts the integer cells in real use; blanks and zeros can give way. With Size 8 and 2
        // decimals there are 5 such cells, so the character is refused once all 5 are taken.
        int count = 0;
        for (int i = 0; i < p; ++i)
            if (s[i] != ' ' && s[i] != '0') ++count;
        if (!(count < size - dec - 1)) return false;
    }
    if (c == '-') {
        // A minus needs a subtype other than 'I', no minus already present, and blanks from the
        // first cell through the caret.
        if (formatOf(d).cSubType == 'I') return false;
        if (std::memchr(s, '-', static_cast<std::size_t>(size))) return false;
        for (int i = 0; i <= k; ++i)
            if (s[i] != ' ') return false;
    } else {
        // Any other character is refused left of an existing minus, so the sign stays in front of
        // the number.
        for (int i = k + 1; i < size; ++i)
            if (s[i] == '-') return false;
    }
    return true;
}

// A zero that only stood for an empty number gives way to the digits typed after it ("012.00"
// reads "12.00"); the value is the same, the field reads as the user typed it.
void dropLeadingZeros(char* s, int size) {
    // A zero is blanked only when a digit follows it, so "00.50" becomes " 0.50" and keeps the
    // zero before the point.
    int i = 0;
    while (i < size && s[i] == ' ') ++i;
    while (i + 1 < size && s[i] == '0' && s[i + 1] >= '0' && s[i + 1] <= '9') s[i++] = ' ';
}

void setUp(pm::HWND hwnd, _ZepHebrStrData* d) {
    measureFieldFont(hwnd, d);
    setUpCaretStart(hwnd, d);
}

// The set-up runs again, so the caret goes back to its start.
short initialize(pm::HWND hwnd, _ZepHebrStrData*) {
    pm::WinInvalidateRect(hwnd, nullptr, pm::FALSE);
    // The set-up must run before the value is shown. The answer to AM_SHOW_VALUE becomes the
    // result.
    pm::WinSendMsg(hwnd, interp::AM_CREATE_FIELDS, pm::MPVOID, pm::MPVOID);
    return static_cast<short>(
        pm::SHORT1FROMMR(pm::WinSendMsg(hwnd, interp::AM_SHOW_VALUE, pm::MPVOID, pm::MPVOID)));
}

short check(pm::HWND, _ZepHebrStrData* d) {
    resetForCheck(d);
    // The converted number is thrown away; only whether the conversion succeeds matters here.
    unsigned char scratch[kStringCells] = {};
    if (convertNumber(d, scratch) != 0) {
        pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_ERROR);
        return 1;
    }
    return 0;
}

short key(pm::HWND hwnd, _ZepHebrStrData* d, const pm::CHARMSG& c) {
    pm::WinShowCursor(hwnd, pm::FALSE);
    const short used = NumericCharInput(hwnd, c.fs, c.chr, c.vkey, d);
    // NumericCharInput has placed the normal caret, and this call replaces it with the half-height
    // one where that applies.
    CreateCursor(hwnd, d);
    return used;
}

void caretToClick(pm::HWND hwnd, _ZepHebrStrData* d) {
    lookUpAsInteger(hwnd, d);
    CreateCursor(hwnd, d);
}

void takeFocus(pm::HWND hwnd, _ZepHebrStrData* d) {
    // The caret comes last because it is drawn from the index and position in the record, which
    // must be settled first.
    pm::WindowPS ps(hwnd);
    HebCurs2Index(hwnd, ps.hps(), d);
    HebStrDispCount(hwnd, ps.hps(), d, interp::AM_GIVEFOCUS);
    CreateCursor(hwnd, d);
}

constexpr FieldEditor<_ZepHebrStrData> kNumericEditor{
    .names = {"IntWndProc", "Error in releasing ZepNum"},
    .setUp = setUp,
    .paint = paintRightToLeft,
    .load = load,
    .initialize = initialize,
    .check = check,
    .store = store,
    .key = key,
    .showCaret = [](pm::HWND hwnd, _ZepHebrStrData* d) { CreateCursor(hwnd, d); },
    .caretToClick = caretToClick,
    .takeFocus = takeFocus};

}  // namespace

// Tells where the caret is: -1 without a point, 2 left of it, 0 on it, 1 right of it. In "
// 12.50" the point is cell 5, so cell 4 gives 2 and cell 6 gives 1.
short WhereIsDecimalPoint(const _ZepHebrStrData* d) {
    const char* point =
        static_cast<const char*>(std::memchr(d->String, '.', static_cast<std::size_t>(d->Size)));
    if (!point) return -1;
    const int p = static_cast<int>(point - d->String);
    if (d->kltIndex < p) return 2;
    if (d->kltIndex == p) return 0;
    return 1;
}

void CreateCursor(pm::HWND hwnd, const _ZepHebrStrData* d) {
    // Covers both 0 and -1, so an F or R field in overtype mode gets the half-height frame on the
    // point and also when it has no point.
    const bool onPointOrNone = WhereIsDecimalPoint(d) <= 0;
    if (decimalType(fieldType(d)) && !d->kltInsMode && onPointOrNone) {
        pm::WinDestroyCursor(hwnd);
        pm::WinCreateCursor(hwnd, d->CursorPos[0] - d->CursorWidth, 3, d->blankWidth, d->CursorHeight / 2,
                            pm::CURSOR_HALFTONE | pm::CURSOR_FRAME, nullptr);
        pm::WinShowCursor(hwnd, pm::TRUE);
        return;
    }
    placeFieldCaret(hwnd, d, true);
}

// Returns 1 for the left and right arrows, even when the step is refused, and 0 for the rest. The
// work is done on the local k, which goes back to kltIndex at the end; unknown virtual keys leave
// before that and change nothing.
short NumericCharInput(pm::HWND hwnd, pm::USHORT fs, pm::USHORT chr, pm::USHORT vkey, _ZepHebrStrData* d) {
    const int size = d->Size;
    if (size <= 0) return 0;
    char* s = d->String;
    int k = d->kltIndex;
    short result = 0;
    const bool decimal = decimalType(fieldType(d));
    if (isVirtualKey(fs, chr)) {
        switch (vkey) {
            case pm::VK_BACKSPACE:
                // The point of an F or R field cannot be deleted, from either side, so its
                // decimals keep their place.
                if (decimal && s[k] == '.') {
                    alarm();
                    break;
                }
                rtlCloseAtCaret(d, k);
                break;
            case pm::VK_DELETE:
                // Delete works on the cell to the right of the caret, so the last cell has nothing
                // to delete.
                if (k == size - 1 || (decimal && s[k + 1] == '.')) {
                    alarm();
                    break;
                }
                rtlCloseRightOfCaret(d, k);
                break;
            case pm::VK_HOME:
                // The number sits at the right end, so Home goes to the last cell and End to the
                // blank just before the number.
                k = size - 1;
                break;
            case pm::VK_END: {
                if (s[k] == ' ' || s[k] == '-') {
                    alarm();
                    break;
                }
                int first = 0;
                while (first < size && s[first] == ' ') ++first;
                // For "   12.50" the first used cell is 3, so the caret goes to 2. A full field
                // has no blank in front and the caret goes to cell 0.
                k = first > 0 ? first - 1 : 0;
                break;
            }
            case pm::VK_LEFT:
                result = 1;
                // From a blank before the number no further step left.
                if (s[k] == ' ') {
                    alarm();
                    break;
                }
                rtlCaretLeft(d, k);
                break;
            case pm::VK_RIGHT:
                result = 1;
                rtlCaretRight(d, k);
                break;
            case pm::VK_INSERT:
                d->kltInsMode = d->kltInsMode ? 0 : 1;
                break;
            default:
                return 0;
        }
    } else {
        const char c = static_cast<char>(chr & 0xFF);
        const char type = fieldType(d);
        const char* point = static_cast<const char*>(std::memchr(s, '.', static_cast<std::size_t>(size)));
        const int p = point ? static_cast<int>(point - s) : -1;
        const short where = WhereIsDecimalPoint(d);
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.')) {
            alarm();
        } else if (c == '.' && !(decimal || type == 'X')) {
            alarm();
        } else if (c != '.' && !d->kltInsMode && where == 0) {
            // Overtyping here would replace the point itself with a digit or sign.
            alarm();
        } else if (c == '.' && p >= 0) {
            // A second point moves the caret between the integer part and the point.
            k = (where == 2) ? std::min(p, size - 1) : std::max(p - 1, 0);
        } else if (!characterMayEnter(d, c, k)) {
            alarm();
        } else if (!d->kltInsMode) {
            s[k] = c;
        } else if (s[0] == ' ' || s[0] == '0') {
            // Inserting pushes the cells up to the caret one to the left, using up a leading blank
            // or zero. With the caret on cell 4 of "   12.50", typing 3 gives "  123.50", and the
            // caret stays there for the next digit.
            std::memmove(s, s + 1, static_cast<std::size_t>(k));
            s[k] = c;
            dropLeadingZeros(s, size);
        } else {
            // The first cell is taken by a significant character, so shifting would lose it.
            alarm();
        }
    }
    // The index must be in the record before the next two calls, which work from the record and
    // not from k.
    d->kltIndex = static_cast<std::int16_t>(k);
    slideRightToLeft(hwnd, d);
    placeFieldCaret(hwnd, d, true);
    return result;
}

pm::MRESULT IntWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    return fieldWindowProc(kNumericEditor, hwnd, msg, mp1, mp2);
}

}  // namespace screens
