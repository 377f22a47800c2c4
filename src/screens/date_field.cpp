/*
 * Edits dates and times as a row of digits while the window shows them with fixed separators. A
 * shared field procedure calls in through the kDateEditor table. Loading fills the visible text
 * and takes the digits out of it; from then on keys change the digit form, and each drawing builds
 * the visible form, lets the text-field routines draw it and brings caret and view back as digit
 * indexes. Storing rebuilds the visible text from the digits, converts it to the coded value and
 * checks that before the field is written.
 */
#include "screens/date_field.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"
#include "pm/os/beep.h"
#include "screens/display_services.h"
#include "screens/field_common.h"
#include "screens/field_window.h"
#include "screens/message_box.h"
#include "screens/text_field.h"
#include "task/field_storage.h"
#include "task/task_tables.h"
#include "values/date_time_text.h"
#include "values/value_conversions.h"

namespace screens {

namespace {

// One visible form: its length in cells, how many of them hold digits, the character in the
// others, and the cell of each digit in order. In the 5-cell form the digits 0 to 3 stand in cells
// 0, 1, 3 and 4, and cell 2 holds the colon.
struct Layout {
    int length;
    int digits;
    char separator;
    int positions[10];
};
// The lengths must stay distinct, since layoutOf finds a layout by its length alone.
constexpr Layout kLayouts[] = {
    {5, 4, ':', {0, 1, 3, 4}},
    {7, 6, '/', {0, 1, 3, 4, 5, 6}},
    {8, 6, ':', {0, 1, 3, 4, 6, 7}},
    {10, 8, '/', {0, 1, 3, 4, 6, 7, 8, 9}},
};
// Digit i stands in cell i when there are no separators. It needs kMaxCells entries, because
// dateLayout allows that many plain digits.
constexpr int kPlain[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr int kMaxCells = 12;

const Layout* layoutOf(int size) {
    for (const Layout& l : kLayouts)
        if (l.length == size) return &l;
    return nullptr;
}

// The field number is used as an index without a test, so the window's data must name an existing
// field.
const task::_FldFormat& formatOf(const _ZepDateTimeDataStructure* d) {
    return task::pFldStruct[d->sFieldID].Format;
}

// The digit index of a visible position; -1 for a separator.
int digitOf(const _ZepDateTimeDataStructure* d, int visible) {
    const int* pos = dateDigitPositions(d);
    // In the 5-cell form cell 3 gives digit 2, while cell 2 matches nothing and gives -1.
    for (int i = 0; i < d->SizeInv; ++i)
        if (pos[i] == visible) return i;
    return -1;
}

void writeSeparators(_ZepDateTimeDataStructure* d) {
    // Any cell that no digit maps to is a separator; a plain row of digits has no layout and is
    // left alone.
    if (const Layout* l = layoutOf(d->Size))
        for (int v = 0; v < d->Size; ++v)
            if (digitOf(d, v) < 0) d->String[v] = l->separator;
}

// Digits to visible: the visible form and a text-field view of it for drawing.
_ZepHebrStrData TransInvis2Norm(_ZepDateTimeDataStructure* d) {
    const int* pos = dateDigitPositions(d);
    for (int i = 0; i < d->SizeInv; ++i) d->String[pos[i]] = d->StringInv[i];
    writeSeparators(d);
    d->String[d->Size] = '\0';
    // The digit index can be -99 while a click on a separator is being resolved; the visible caret
    // then keeps its own value.
    if (d->kltIndexInv >= 0 && d->kltIndexInv < d->SizeInv)
        d->kltIndex = static_cast<std::int16_t>(pos[d->kltIndexInv]);
    if (d->SizeInv > 0) {
        // The view edges become cells too: in the 10-cell date a left edge at digit 4 becomes cell
        // 6. Clamping keeps the lookup inside the positions in use.
        d->LeftChar = static_cast<std::int16_t>(pos[std::clamp<int>(d->LeftCharInv, 0, d->SizeInv - 1)]);
        d->RightChar = static_cast<std::int16_t>(
            d->RightCharInv >= d->SizeInv - 1 ? d->Size - 1 : pos[std::max<int>(d->RightCharInv, 0)]);
    }
    _ZepHebrStrData t;
    std::memcpy(t.String, d->String, static_cast<std::size_t>(d->Size) + 1);
    t.Atr[0] = d->Atr[0];
    t.Atr[1] = d->Atr[1];
    t.Size = d->Size;
    t.kltIndex = d->kltIndex;
    t.LeftChar = d->LeftChar;
    t.RightChar = d->RightChar;
    t.blankWidth = d->blankWidth;
    t.cleanLength = d->cleanLength;
    t.CursorPos[0] = d->CursorPos[0];
    t.CursorPos[1] = d->CursorPos[1];
    t.CursorHeight = d->CursorHeight;
    t.kltInsMode = d->kltInsMode;
    t.sFieldID = d->sFieldID;
    t.Style = d->Style;
    return t;
}

// Visible to digits: the caret and view come back; a caret on a separator moves to the digit
// before it with the separator tone.
void TransNorm2Invis(_ZepDateTimeDataStructure* d, const _ZepHebrStrData& t) {
    d->kltIndex = t.kltIndex;
    d->LeftChar = t.LeftChar;
    d->RightChar = t.RightChar;
    d->CursorWidth = t.CursorWidth;
    d->CursorPos[0] = t.CursorPos[0];
    d->CursorPos[1] = t.CursorPos[1];
    const int digit = digitOf(d, d->kltIndex);
    // On a digit the caret maps straight back. On the colon of the 5-cell form, cell 2, it steps
    // to cell 1 and the digit index becomes -99, which placeFromPointer then turns into digit 1.
    if (digit >= 0) {
        d->kltIndexInv = static_cast<std::int16_t>(digit);
    } else if (d->kltIndex > 0) {
        pm::DosBeep(120, 200);
        d->kltIndex = static_cast<std::int16_t>(d->kltIndex - 1);
        d->kltIndexInv = -99;
    }
    // Set by load when the visible text is the newer form. The digits are taken from it once;
    // after that they lead, and the visible text is rebuilt from them.
    if (d->sStart) {
        const int* pos = dateDigitPositions(d);
        for (int i = 0; i < d->SizeInv; ++i) d->StringInv[i] = d->String[pos[i]];
        d->StringInv[d->SizeInv] = '\0';
        d->sStart = 0;
    }
    // An edge that lies on a separator is taken as the digit just inside the view: the next cell
    // for the left edge, the previous one for the right.
    int left = digitOf(d, d->LeftChar);
    if (left < 0) left = digitOf(d, d->LeftChar + 1);
    int right = digitOf(d, d->RightChar);
    if (right < 0) right = digitOf(d, d->RightChar - 1);
    // The digit view can only widen here. To let drawing find a new right edge, slide first pulls
    // that edge back to the left one.
    if (left >= 0 && left < d->LeftCharInv) d->LeftCharInv = static_cast<std::int16_t>(left);
    if (right > d->RightCharInv) d->RightCharInv = static_cast<std::int16_t>(right);
}

void draw(pm::HWND hwnd, pm::HPS hps, _ZepDateTimeDataStructure* d, pm::ULONG msg) {
    _ZepHebrStrData t = TransInvis2Norm(d);
    TxtStrDispCount(hwnd, hps, &t, msg);
    TransNorm2Invis(d, t);
}

void createCaret(pm::HWND hwnd, const _ZepDateTimeDataStructure* d) {
    placeCaret(hwnd, d->CursorPos[0], d->CursorWidth, d->CursorHeight, d->kltInsMode != 0, false);
}

// The caret under CursorPos x (a click or a focus grant).
void placeFromPointer(pm::HWND hwnd, _ZepDateTimeDataStructure* d) {
    pm::WindowPS ps(hwnd);
    _ZepHebrStrData t = TransInvis2Norm(d);
    TxtCurs2Index(hwnd, ps.hps(), &t);
    TransNorm2Invis(d, t);
    // The caret was on a separator and has been moved one cell back; its digit is looked up now,
    // before the redraw needs a valid index.
    if (d->kltIndexInv == -99) {
        const int digit = digitOf(d, d->kltIndex);
        d->kltIndexInv = static_cast<std::int16_t>(std::max(digit, 0));
    }
    draw(hwnd, ps.hps(), d, interp::AM_GIVEFOCUS);
    createCaret(hwnd, d);
}

void setUp(pm::HWND hwnd, _ZepDateTimeDataStructure* d) {
    pm::LONG bg = d->Atr[1], fg = d->Atr[0];
    pm::WinSetPresParam(hwnd, pm::PP_BACKGROUNDCOLORINDEX, sizeof bg, &bg);
    pm::WinSetPresParam(hwnd, pm::PP_FOREGROUNDCOLORINDEX, sizeof fg, &fg);
    pm::WinSetPresParam(hwnd, pm::PP_HILITEBACKGROUNDCOLORINDEX, sizeof fg, &fg);
    pm::WinSetPresParam(hwnd, pm::PP_HILITEFOREGROUNDCOLORINDEX, sizeof bg, &bg);
    pm::WindowPS ps(hwnd);
    pm::FONTMETRICS fm;
    pm::GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm);
    d->CursorHeight = static_cast<std::int16_t>(fm.lMaxBaselineExt);
    d->blankWidth = static_cast<std::int16_t>(charWidth(ps.hps(), ' '));
    d->kltInsMode = 1;
    // Both forms are blanked before dateLayout runs, because it writes the separators and
    // terminators, which blanking would wipe out.
    std::memset(d->String, ' ', 10);
    std::memset(d->StringInv, ' ', 10);
    // The field's display length decides the size from here on and replaces the width that
    // attachDateData put there.
    dateLayout(d, formatOf(d).sLength);
    d->RightChar = static_cast<std::int16_t>(d->Size - 1);
    d->RightCharInv = static_cast<std::int16_t>(d->SizeInv - 1);
    d->kltIndex = static_cast<std::int16_t>(d->Size - 1);
    d->kltIndexInv = static_cast<std::int16_t>(d->SizeInv - 1);
    pm::RECTL area;
    ZepSetWinRect(hwnd, ps.hps(), &area);
    // Ten cells of blank width 8 make 80, unless the window's area ends before that.
    d->cleanLength = static_cast<std::int16_t>(std::min<pm::LONG>(d->Size * d->blankWidth, area.xRight));
}

short load(pm::HWND, _ZepDateTimeDataStructure* d) {
    const task::_FldFormat& fmt = formatOf(d);
    // The field's stored bytes may be longer than this window shows: only what fits is taken.
    char buf[kStringCells + 2] = {};
    const std::uint8_t* value = nullptr;
    // When the read fails the buffer stays zero, and the conversions below work on that.
    if (values::readFieldValue(static_cast<short>(d->sFieldID), 0, &value) == 0)
        std::memcpy(buf, value, std::min<std::size_t>(task::pFldStruct[d->sFieldID].sLength, kStringCells));
    if (fmt.cType == 'D')
        values::TransDate2Text(buf, fmt.cSubType, static_cast<short>(fmt.sLength));
    else if (fmt.cType == 'T')
        values::TransTime2Text(buf, static_cast<short>(fmt.sLength));
    // Date and time values were converted in place, so buf now holds text; for other types it
    // holds the stored bytes as they are. Zero bytes then turn into blanks so that each cell has a
    // character.
    std::memcpy(d->String, buf, static_cast<std::size_t>(d->Size));
    for (int i = 0; i < d->Size; ++i)
        if (d->String[i] == '\0') d->String[i] = ' ';
    d->String[d->Size] = '\0';
    d->StringInv[d->SizeInv] = '\0';
    d->sStart = 1;
    // This view only repeats the window's own caret and edges. The call is made for sStart, which
    // lets it fill the digit form from the text just loaded, and each value it copies back must
    // therefore be set here.
    _ZepHebrStrData t;
    t.kltIndex = d->kltIndex;
    t.LeftChar = d->LeftChar;
    t.RightChar = d->RightChar;
    t.CursorWidth = d->CursorWidth;
    t.CursorPos[0] = d->CursorPos[0];
    t.CursorPos[1] = d->CursorPos[1];
    TransNorm2Invis(d, t);
    return 0;
}

// 0 accepted (and stored when `store`), 1 refused with the error alarm.
short checkAndStore(_ZepDateTimeDataStructure* d, bool store) {
    d->kltIndex = 0;
    d->CursorPos[0] = 0;
    d->RightChar = static_cast<std::int16_t>(d->Size - 1);
    d->LeftChar = 0;
    // Run for its effect on String, which must hold the digits as last typed before it is checked;
    // the returned view is not needed.
    TransInvis2Norm(d);
    const task::_FldFormat& fmt = formatOf(d);
    // The window holds Size characters, whatever display length the field gives.
    char work[kStringCells + 2] = {};
    std::memcpy(work, d->String, std::min<std::size_t>(fmt.sLength, static_cast<std::size_t>(d->Size)));
    bool ok = true;
    // The conversion overwrites work with the coded value and reports success with 1, while the
    // check reports it with 0. The order matters: the check expects the coded form, not the text.
    if (fmt.cType == 'D')
        ok = values::TransText2Date(work, fmt.cSubType, static_cast<short>(fmt.sLength)) == 1 &&
             values::CheckCodedDate(work) == 0;
    else if (fmt.cType == 'T')
        ok = values::TransText2Time(work, static_cast<short>(fmt.sLength)) == 1 &&
             values::CheckCodedTime(work) == 0;
    if (!ok) {
        pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_ERROR);
        return 1;
    }
    if (store) {
        if (fmt.cType == 'X')
            std::memcpy(work, d->String,
                        std::min<std::size_t>(fmt.sLength, static_cast<std::size_t>(d->Size)));
        // The field takes its whole stored length: bytes past the window's are zero.
        std::vector<char> stored(std::max<std::size_t>(task::pFldStruct[d->sFieldID].sLength, sizeof work));
        // The vector is at least as large as work, so this copy fits even for a short field.
        std::memcpy(stored.data(), work, sizeof work);
        task::VsHighPut(static_cast<short>(d->sFieldID), stored.data());
    }
    return 0;
}

void alarm() {
    pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
}

// Moves the view one digit at a time until the caret is inside, redrawing at each step. With the
// caret at digit 5 and digits 0 to 3 in view, the left edge goes to 1 and the redraw finds the
// right edge anew, then to 2, until digit 5 shows.
void slide(pm::HWND hwnd, _ZepDateTimeDataStructure* d) {
    pm::WindowPS ps(hwnd);
    draw(hwnd, ps.hps(), d, pm::WM_CHAR);
    while (d->RightCharInv < d->kltIndexInv && d->RightCharInv < d->SizeInv &&
           d->LeftCharInv < d->kltIndexInv) {
        ++d->LeftCharInv;
        // Pulled back because the drawing can only widen the view; left as it was, the old right
        // edge would survive the step.
        d->RightCharInv = d->LeftCharInv;
        draw(hwnd, ps.hps(), d, pm::WM_CHAR);
        scrollStepPause();
    }
    while (d->kltIndexInv < d->LeftCharInv) {
        --d->LeftCharInv;
        draw(hwnd, ps.hps(), d, pm::WM_CHAR);
        scrollStepPause();
    }
}

void paint(pm::HWND hwnd, pm::HPS hps, const pm::RECTL& update, _ZepDateTimeDataStructure* d) {
    paintFieldGround(hwnd, hps, update, d->Atr[1]);
    draw(hwnd, hps, d, pm::WM_PAINT);
    // As in the text field: a focus grant without a click starts at the first digit.
    d->CursorPos[0] = 0;
}

short key(pm::HWND hwnd, _ZepDateTimeDataStructure* d, const pm::CHARMSG& c) {
    // The caret is hidden while the key redraws the text and shown again on the one way out, so
    // hide and show stay paired.
    pm::WinShowCursor(hwnd, pm::FALSE);
    const short used = DateCharInput(hwnd, c.fs, c.chr, c.vkey, d);
    pm::WinShowCursor(hwnd, pm::TRUE);
    return used;
}

// Check and store run the same test and differ in the last step. A click and a focus grant share
// one routine as well, since both place the caret from CursorPos.
constexpr FieldEditor<_ZepDateTimeDataStructure> kDateEditor{
    .names = {"DateWndProc", "Error in releasing ZepDT"},
    .setUp = setUp,
    .paint = paint,
    .load = load,
    .check = [](pm::HWND, _ZepDateTimeDataStructure* d) { return checkAndStore(d, false); },
    .store = [](pm::HWND, _ZepDateTimeDataStructure* d) { return checkAndStore(d, true); },
    .key = key,
    .showCaret = insertCaretAtCursor<_ZepDateTimeDataStructure>,
    .caretToClick = placeFromPointer,
    .takeFocus = placeFromPointer};

}  // namespace

void dateLayout(_ZepDateTimeDataStructure* d, int displayLength) {
    if (const Layout* l = layoutOf(displayLength)) {
        d->Size = static_cast<std::int16_t>(l->length);
        d->SizeInv = static_cast<std::int16_t>(l->digits);
    } else {
        // No layout of its own: that many plain digits.
        const int n = std::clamp(displayLength, 1, kMaxCells);
        d->Size = static_cast<std::int16_t>(n);
        d->SizeInv = static_cast<std::int16_t>(n);
    }
    // Reads Size to find the layout, so it has to come after the sizes are set.
    writeSeparators(d);
    d->String[d->Size] = '\0';
    d->StringInv[d->SizeInv] = '\0';
}

const int* dateDigitPositions(const _ZepDateTimeDataStructure* d) {
    if (const Layout* l = layoutOf(d->Size)) return l->positions;
    return kPlain;
}

short DateCharInput(pm::HWND hwnd, pm::USHORT fs, pm::USHORT chr, pm::USHORT vkey,
                    _ZepDateTimeDataStructure* d) {
    const int n = d->SizeInv;
    if (n <= 0) return 0;
    char* s = d->StringInv;
    // Brings any index outside the digits, such as -99, back to a real one before it is used on
    // the text.
    int k = std::clamp<int>(d->kltIndexInv, 0, n - 1);
    short result = 0;
    if (isVirtualKey(fs, chr)) {
        switch (ltrEditingKey(vkey, s, n, k, d->kltInsMode)) {
            case LineKey::Other:
                // Leaves before anything is redrawn, so that the default procedure gets an
                // untouched field.
                return 0;
            case LineKey::Moved:
                result = 1;
                break;
            case LineKey::Edited:
                break;
        }
    } else {
        const char c = static_cast<char>(chr & 0xFF);
        if (c < '0' || c > '9') {
            // Inserting pushes the last digit out, so it is refused unless that digit is a blank
            // or a zero. In "120000" a 5 typed at digit 2 gives "125000"; in "123456" it sounds
            // the alarm and changes nothing.
            alarm();
        } else if (d->kltInsMode && s[n - 1] != ' ' && s[n - 1] != '0') {
            alarm();
        } else {
            if (d->kltInsMode) std::memmove(s + k + 1, s + k, static_cast<std::size_t>(n - 1 - k));
            s[k] = c;
            // On the last digit the typed character is still taken, but the caret has nowhere to
            // go and the alarm tells the user so.
            if (k < n - 1)
                ++k;
            else
                alarm();
        }
    }
    d->kltIndexInv = static_cast<std::int16_t>(k);
    // The caret index is stored first because the drawing reads it, and the caret is created last
    // because the drawing works out its position.
    slide(hwnd, d);
    createCaret(hwnd, d);
    return result;
}

bool attachDateData(pm::HWND hwnd, const task::_WindowFields& record, char type, int width) {
    auto* d = newFieldData<_ZepDateTimeDataStructure>(record, type);
    if (!d) return false;
    // A first value, in force until setUp lays the window out by the field's display length.
    d->Size = static_cast<std::int16_t>(std::min(width, kMaxCells));
    pm::WinSetWindowPtr(hwnd, 0, d);
    return true;
}

pm::MRESULT DateWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    return fieldWindowProc(kDateEditor, hwnd, msg, mp1, mp2);
}

}  // namespace screens
