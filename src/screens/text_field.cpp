/*
 * Edits and draws one line of text held in a blank-padded buffer of Size cells, in either
 * direction. A key changes String and kltIndex in one of the CharInput functions, a slide function
 * redraws until the caret's cell is in view, and placeFieldCaret then shows the caret. The
 * DispCount functions derive the caret's x from kltIndex, and the Curs2Index functions go the
 * other way, from an x to a cell. Left to right, LeftChar anchors the view and RightChar is
 * computed; right to left it is the reverse. Both directions share fieldWindowProc through the two
 * instances of kStringEditor.
 */
#include "screens/text_field.h"

#include <algorithm>
#include <cstring>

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
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"
#include "screens/display_services.h"
#include "screens/field_common.h"
#include "screens/field_window.h"
#include "screens/message_box.h"
#include "screens/text_window.h"
#include "task/task_tables.h"
#include "values/display_conversions.h"

namespace screens {

namespace {

// The erasing string: runs of 80 blanks wipe the text area before each drawing.
constexpr char kCleaner[81] =
    "                                                                                ";

pm::FONTMETRICS metrics(pm::HPS hps) {
    pm::FONTMETRICS fm;
    pm::GpiQueryFontMetrics(hps, sizeof fm, &fm);
    return fm;
}

pm::RECTL textArea(pm::HWND hwnd, pm::HPS hps) {
    pm::RECTL r;
    ZepSetWinRect(hwnd, hps, &r);
    return r;
}

// Colours, clip and erasing common to both directions; returns the baseline.
pm::LONG prepareAndErase(pm::HPS hps, const pm::RECTL& area, const _ZepHebrStrData* d) {
    const pm::FONTMETRICS fm = metrics(hps);
    pm::GpiSetColor(hps, d->Atr[0]);
    pm::GpiSetBackColor(hps, d->Atr[1]);
    // Overpaint makes a blank fill its cell with the background colour; without it the cleaner
    // string would erase nothing.
    pm::GpiSetBackMix(hps, pm::BM_OVERPAINT);
    // y grows upward from the window's bottom edge, so the baseline is raised to leave room for
    // the descenders.
    const pm::LONG baseline = static_cast<short>(fm.lLowerCaseDescent) + static_cast<short>(fm.lMaxDescender);
    // Always at least one run, and the clip cuts what is too much. A cleanLength of 170 gives 3
    // runs; with blanks 8 wide they start 0, 640 and 1280 to the right of xLeft.
    const int runs = d->cleanLength / 80 + 1;
    for (int r = 0; r < runs; ++r) {
        pm::POINTL at{area.xLeft + r * 80 * d->blankWidth, baseline};
        pm::GpiCharStringPosAt(hps, &at, &area, pm::CHS_CLIP, 80, kCleaner, nullptr);
    }
    return baseline;
}

// The first draw is needed to learn RightChar for the present LeftChar. With equal widths, cells 0
// to 5 in view and the caret on 7, two steps bring cells 2 to 7 into view. The second loop moves
// the view back when the caret is left of it.
void slideLeftToRight(pm::HWND hwnd, _ZepHebrStrData* d) {
    pm::WindowPS ps(hwnd);
    TxtStrDispCount(hwnd, ps.hps(), d, pm::WM_CHAR);
    // The left edge never passes the caret, so a window too narrow for one character cannot loop.
    while (d->RightChar < d->kltIndex && d->RightChar < d->Size && d->LeftChar < d->kltIndex) {
        ++d->LeftChar;
        TxtStrDispCount(hwnd, ps.hps(), d, pm::WM_CHAR);
        scrollStepPause();
    }
    while (d->kltIndex < d->LeftChar) {
        --d->LeftChar;
        TxtStrDispCount(hwnd, ps.hps(), d, pm::WM_CHAR);
        scrollStepPause();
    }
}

// Puts the caret at one end and counts the whole line as visible until the next draw measures it.
// Right to left, the last cell is the start of the line, so toStart makes no difference there. The
// x assumes blank-wide cells: Size 10 and blankWidth 8 give cell 9 at x 72.
void resetView(_ZepHebrStrData* d, bool rightToLeft, bool toStart) {
    if (rightToLeft || !toStart) {
        d->kltIndex = static_cast<std::int16_t>(d->Size - 1);
        d->CursorPos[0] = static_cast<std::int16_t>((d->Size - 1) * d->blankWidth);
    } else {
        d->kltIndex = 0;
        d->CursorPos[0] = 0;
    }
    d->RightChar = static_cast<std::int16_t>(d->Size - 1);
    d->LeftChar = 0;
}

// Insert mode takes a blank in the end cell as the sign of free room, so a NUL left there would
// make a short text look full. The closing NUL goes into cell Size, which the buffer must have
// beyond the text.
void blanksForNuls(_ZepHebrStrData* d) {
    for (int i = 0; i < d->Size; ++i)
        if (d->String[i] == '\0') d->String[i] = ' ';
    d->String[d->Size] = '\0';
}

// Right to left, the caret begins on the last cell at the right edge, where the first typed
// character belongs.
template <bool rtl>
void setUp(pm::HWND hwnd, _ZepHebrStrData* d) {
    measureFieldFont(hwnd, d);
    if (rtl) {
        d->kltIndex = static_cast<std::int16_t>(d->Size - 1);
        pm::WindowPS ps(hwnd);
        d->CursorPos[0] = static_cast<std::int16_t>(textArea(hwnd, ps.hps()).xRight);
    }
}

void paintLeftToRight(pm::HWND hwnd, pm::HPS hps, const pm::RECTL& update, _ZepHebrStrData* d) {
    paintFieldGround(hwnd, hps, update, d->Atr[1]);
    // The draw sets CursorPos[0] itself, so the reset to 0 has to come after it. kltIndex is not
    // touched here; takeFocus later derives it from that 0.
    TxtStrDispCount(hwnd, hps, d, pm::WM_PAINT);
    // A focus grant without a click starts at the first character.
    d->CursorPos[0] = 0;
}

short load(pm::HWND, _ZepHebrStrData* d) {
    // Zeroed first, so cells that the conversion does not reach are NUL and become blanks below.
    // The copy stays inside the buffer because attachStringData limits Size to kStringCells.
    char text[kStringCells + 2] = {};
    values::TransField(text, static_cast<short>(d->sFieldID), values::TRANS_FIELD_TO_TEXT, sizeof text);
    std::memcpy(d->String, text, static_cast<std::size_t>(d->Size));
    blanksForNuls(d);
    return 0;
}

// Tries the conversion into a scratch buffer, so the field itself keeps its value whatever the
// result. The caret and view are reset even when the text is refused with 1. The length passed is
// Size + 1, to include the closing NUL.
template <bool rtl>
short check(pm::HWND, _ZepHebrStrData* d) {
    resetView(d, rtl, false);
    unsigned char scratch[kStringCells * 2] = {};
    const task::_FldFormat& fmt = task::pFldStruct[d->sFieldID].Format;
    if (values::TransText2Num(d->String, scratch, fmt, static_cast<std::size_t>(d->Size) + 1) != 0) {
        pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_ERROR);
        return 1;
    }
    return 0;
}

// Writes the text to the field; a refused conversion sounds the alarm and returns 1. Left to
// right, the caret goes back to cell 0, and NULs are turned into blanks before the conversion
// reads the buffer.
template <bool rtl>
short store(pm::HWND, _ZepHebrStrData* d) {
    resetView(d, rtl, true);
    if (!rtl) blanksForNuls(d);
    if (values::TransField(d->String, static_cast<short>(d->sFieldID), values::TRANS_TEXT_TO_FIELD,
                           static_cast<std::size_t>(d->Size) + 1) != 0) {
        pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_ERROR);
        return 1;
    }
    return 0;
}

template <bool rtl>
short key(pm::HWND hwnd, _ZepHebrStrData* d, const pm::CHARMSG& c) {
    // A character the field's type cannot hold is dropped before it reaches the editor.
    if ((c.fs & pm::KC_CHAR) && !(c.fs & pm::KC_VIRTUALKEY) && !typeAcceptsChar(fieldType(d), c.chr))
        return 1;
    // Sliding may redraw the line many times, so the caret is hidden meanwhile. Each hide needs
    // its matching show, since the platform counts them.
    pm::WinShowCursor(hwnd, pm::FALSE);
    const short used =
        rtl ? HebCharInput(hwnd, c.fs, c.chr, c.vkey, d) : TxtCharInput(hwnd, c.fs, c.chr, c.vkey, d);
    pm::WinShowCursor(hwnd, pm::TRUE);
    return used;
}

// Takes the x already in CursorPos[0] and snaps it to a cell. The text is not redrawn, because the
// view does not move.
template <bool rtl>
void caretToClick(pm::HWND hwnd, _ZepHebrStrData* d) {
    pm::WindowPS ps(hwnd);
    if (rtl)
        HebCurs2Index(hwnd, ps.hps(), d);
    else
        TxtCurs2Index(hwnd, ps.hps(), d);
    placeFieldCaret(hwnd, d, rtl);
}

// The cell must be found before the draw: the draw recomputes CursorPos[0] from kltIndex and would
// overwrite the x that the lookup needs.
template <bool rtl>
void takeFocus(pm::HWND hwnd, _ZepHebrStrData* d) {
    pm::WindowPS ps(hwnd);
    if (rtl) {
        HebCurs2Index(hwnd, ps.hps(), d);
        HebStrDispCount(hwnd, ps.hps(), d, interp::AM_GIVEFOCUS);
    } else {
        TxtCurs2Index(hwnd, ps.hps(), d);
        TxtStrDispCount(hwnd, ps.hps(), d, interp::AM_GIVEFOCUS);
    }
    placeFieldCaret(hwnd, d, rtl);
}

// One callback table per direction, chosen at compile time. Loading and showing the caret are the
// same for both.
template <bool rtl>
constexpr FieldEditor<_ZepHebrStrData> kStringEditor{
    .names = {rtl ? "HebWndProc" : "TextWndProc",
              rtl ? "Error in releasing ZepHeb" : "Error in releasing ZepTxt"},
    .setUp = setUp<rtl>,
    .paint = rtl ? paintRightToLeft : paintLeftToRight,
    .load = load,
    .check = check<rtl>,
    .store = store<rtl>,
    .key = key<rtl>,
    .showCaret = insertCaretAtCursor<_ZepHebrStrData>,
    .caretToClick = caretToClick<rtl>,
    .takeFocus = takeFocus<rtl>};

}  // namespace

// Without a table entry for the id, the letter kept in the window's own data stands in, so
// pFldStruct is not read past its end.
char fieldType(const _ZepHebrStrData* d) {
    if (d->sFieldID >= task::tableCount(task::SLOT_FIELDS)) return static_cast<char>(d->Style);
    return task::pFldStruct[d->sFieldID].Format.cType;
}

// The space bar can arrive flagged as a virtual key; without the exception it would match no
// editing key and no blank could be typed.
bool isVirtualKey(pm::USHORT fs, pm::USHORT chr) {
    return (fs & pm::KC_VIRTUALKEY) && chr != ' ';
}

void measureFieldFont(pm::HWND hwnd, _ZepHebrStrData* d) {
    pm::WindowPS ps(hwnd);
    const pm::FONTMETRICS fm = metrics(ps.hps());
    d->CursorHeight = static_cast<std::int16_t>(fm.lMaxBaselineExt);
    const pm::RECTL area = textArea(hwnd, ps.hps());
    d->blankWidth = static_cast<std::int16_t>(charWidth(ps.hps(), ' '));
    // The two extra cells cover the remainder of the division: 403 / 8 + 2 gives 52 blanks, or 416
    // units. A blank width of 0 would divide by zero, hence the fixed 2.
    d->cleanLength = d->blankWidth > 0 ? static_cast<std::int16_t>(area.xRight / d->blankWidth + 2) : 2;
    d->kltInsMode = 1;
}

// Only shows what the members hold, so a draw or a Curs2Index call must have set the position and
// width first.
void placeFieldCaret(pm::HWND hwnd, const _ZepHebrStrData* d, bool rightToLeft) {
    placeCaret(hwnd, d->CursorPos[0], d->CursorWidth, d->CursorHeight, d->kltInsMode != 0, rightToLeft);
}

void TxtStrDispCount(pm::HWND hwnd, pm::HPS hps, _ZepHebrStrData* d, pm::ULONG msg) {
    if (msg != pm::WM_PAINT) ShowTextWin(d->String, static_cast<std::size_t>(d->Size), 0);
    const pm::RECTL area = textArea(hwnd, hps);
    const pm::LONG baseline = prepareAndErase(hps, area, d);
    d->CursorPos[0] = static_cast<std::int16_t>(area.xLeft);
    d->RightChar = static_cast<std::int16_t>(d->Size - 1);
    pm::LONG sum = 0;
    // Adds up widths from LeftChar until the text passes the right edge. With xLeft 0, xRight 50
    // and cells 8 wide, six cells make 48 and the seventh breaks off, so RightChar is LeftChar +
    // 5. The caret is tested before the break, so a caret on the cut cell still gets its x.
    for (int i = d->LeftChar; i < d->Size; ++i) {
        const pm::LONG w = charWidth(hps, d->String[i]);
        if (i == d->kltIndex) {
            d->CursorWidth = static_cast<std::int16_t>(w);
            d->CursorPos[0] = static_cast<std::int16_t>(d->CursorPos[0] + sum);
        }
        sum += w;
        if (sum > area.xRight) break;
        d->RightChar = static_cast<std::int16_t>(i);
    }
    // The loop may not reach the caret's cell, so its width is measured here regardless of the
    // view.
    if (d->kltIndex >= 0 && d->kltIndex < d->Size)
        d->CursorWidth = static_cast<std::int16_t>(charWidth(hps, d->String[d->kltIndex]));
    if (d->LeftChar < d->Size) {
        pm::POINTL at{area.xLeft, baseline};
        // Passes all remaining cells, not just those up to RightChar; the clip rectangle trims the
        // last one.
        pm::GpiCharStringPosAt(hps, &at, &area, pm::CHS_CLIP, d->Size - d->LeftChar, d->String + d->LeftChar,
                               nullptr);
    }
}

void HebStrDispCount(pm::HWND hwnd, pm::HPS hps, _ZepHebrStrData* d, pm::ULONG msg) {
    if (msg != pm::WM_PAINT) ShowTextWin(d->String, static_cast<std::size_t>(d->Size), 0);
    const pm::RECTL area = textArea(hwnd, hps);
    const pm::LONG baseline = prepareAndErase(hps, area, d);
    d->CursorPos[0] = static_cast<std::int16_t>(area.xRight);
    pm::LONG pos = area.xRight;
    // Walks left from RightChar, taking off the width of each cell right of the caret, so
    // CursorPos[0] ends as the right edge of the caret's cell. With xRight 100, cells 8 wide,
    // RightChar 9 and the caret on 7, it is 84. The walk stops once the text reaches the left
    // margin, which makes that cell LeftChar, possibly half clipped.
    for (int k = d->RightChar; k >= 0; --k) {
        const pm::LONG w = charWidth(hps, d->String[k]);
        pos -= w;
        d->LeftChar = static_cast<std::int16_t>(k);
        if (d->kltIndex < k) d->CursorPos[0] = static_cast<std::int16_t>(d->CursorPos[0] - w);
        if (!(pos > area.xLeft + 2)) break;
    }
    // The left edge of the leftmost drawn cell, negative when that cell sticks out;
    // slideRightToLeft compares the caret with it.
    d->sStart = static_cast<std::int16_t>(pos);
    if (d->kltIndex >= 0 && d->kltIndex < d->Size)
        d->CursorWidth = static_cast<std::int16_t>(charWidth(hps, d->String[d->kltIndex]));
    const int count = d->RightChar - d->LeftChar + 1;
    if (count > 0) {
        pm::POINTL at{pos, baseline};
        pm::GpiCharStringPosAt(hps, &at, &area, pm::CHS_CLIP, count, d->String + d->LeftChar, nullptr);
    }
}

// Finds the cell containing CursorPos[0] and snaps the x to its left edge. With cells 8 wide from
// 0 and LeftChar 0, an x of 19 gives cell 2 and x 16.
void TxtCurs2Index(pm::HWND hwnd, pm::HPS hps, _ZepHebrStrData* d) {
    const pm::RECTL area = textArea(hwnd, hps);
    pm::LONG x = area.xLeft;
    pm::LONG w = 0;
    int i = std::max<int>(d->LeftChar, 0);
    for (; i < d->Size; ++i) {
        w = charWidth(hps, d->String[i]);
        if (d->CursorPos[0] < x + w) break;
        x += w;
    }
    // Right of the text the caret lands on the last cell, not beyond it.
    if (i >= d->Size && d->Size > 0) x -= w;
    d->CursorPos[0] = static_cast<std::int16_t>(x);
    d->CursorPos[1] = 2;
    d->CursorWidth = static_cast<std::int16_t>(w);
    // The loop ends with i equal to Size when the x is right of the text; the clamp keeps the
    // index on a real cell, and on 0 when Size is 0.
    d->kltIndex = static_cast<std::int16_t>(std::clamp(i, 0, std::max(0, d->Size - 1)));
}

void HebCurs2Index(pm::HWND hwnd, pm::HPS hps, _ZepHebrStrData* d) {
    const pm::RECTL area = textArea(hwnd, hps);
    pm::LONG x = area.xRight;
    int s = 0;
    switch (d->Style) {
        case 'L':
        case 'I':
        case 'B': {
            // s is one less than the leftmost cell allowed. With RightChar 9 and the first
            // non-blank in cell 6, s is 5 and the walk takes at most 3 steps, to cell 6. If the
            // cells before RightChar are all blank, s stays RightChar and the caret stays there.
            s = d->RightChar;
            for (int j = 0; j < d->RightChar; ++j)
                if (d->String[j] != ' ') {
                    s = j - 1;
                    break;
                }
            break;
        }
        case 'F':
        case 'R':
            s = d->kltIndex - 1;
            break;
        default:
            s = 0;
            break;
    }
    // The caret never goes further left than the cell right of the limit: index 1 of a text, the
    // first digit of an integer, the present cell of a decimal number.
    pm::LONG w = -1;
    int i = 0;
    for (; i < d->RightChar - s - 1; ++i) {
        w = charWidth(hps, d->String[d->RightChar - i]);
        // x is the right edge of the cell being tested, as in HebStrDispCount. From xRight 100
        // with cells 8 wide, an x of 87 passes the first cell, whose left edge is 92, and stops in
        // the second, leaving x at 92.
        if (x - w < d->CursorPos[0]) break;
        x -= w;
    }
    d->CursorPos[0] = static_cast<std::int16_t>(x);
    d->CursorPos[1] = 2;
    d->kltIndex = static_cast<std::int16_t>(std::max(d->RightChar - i, 0));
    // Still -1 when the limit allowed no step at all, so no cell has been measured yet.
    if (w < 0) w = charWidth(hps, d->String[d->kltIndex]);
    d->CursorWidth = static_cast<std::int16_t>(w);
}

// Leaving the switch by break means the caret is already at the end it was to pass; the alarm
// follows. Other cases return directly.
LineKey ltrEditingKey(pm::USHORT vkey, char* s, int size, int& k, std::uint16_t& insertMode) {
    switch (vkey) {
        case pm::VK_BACKSPACE:
            if (k == 0) break;
            // Closes the gap from the right and refills the end: "ABCD  " with k 2 becomes "ACD
            // " with k 1.
            std::memmove(s + k - 1, s + k, static_cast<std::size_t>(size - k));
            s[size - 1] = ' ';
            --k;
            return LineKey::Edited;
        case pm::VK_DELETE:
            // On the last cell the count is 0, so nothing moves and the cell is just blanked.
            std::memmove(s + k, s + k + 1, static_cast<std::size_t>(size - k - 1));
            s[size - 1] = ' ';
            return LineKey::Edited;
        case pm::VK_HOME:
            k = 0;
            return LineKey::Edited;
        case pm::VK_END:
            k = size - 1;
            return LineKey::Edited;
        case pm::VK_LEFT:
            if (k == 0) break;
            --k;
            return LineKey::Moved;
        case pm::VK_RIGHT:
            if (k == size - 1) break;
            ++k;
            return LineKey::Moved;
        case pm::VK_INSERT:
            insertMode = insertMode ? 0 : 1;
            return LineKey::Edited;
        default:
            return LineKey::Other;
    }
    pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
    return vkey == pm::VK_BACKSPACE ? LineKey::Edited : LineKey::Moved;
}

short TxtCharInput(pm::HWND hwnd, pm::USHORT fs, pm::USHORT chr, pm::USHORT vkey, _ZepHebrStrData* d) {
    const int size = d->Size;
    if (size <= 0) return 0;
    int k = d->kltIndex;
    short result = 0;
    char* s = d->String;
    if (isVirtualKey(fs, chr)) {
        const int before = k;
        const LineKey done = ltrEditingKey(vkey, s, size, k, d->kltInsMode);
        // Esc is no edit, but the line is drawn before it goes on to the line window.
        if (done == LineKey::Other && vkey != pm::VK_ESC) return 0;
        // Only caret moves are reported as consumed; edits and typed characters return 0 and so
        // also go on to the default procedure.
        if (done == LineKey::Moved) result = 1;
        // The view follows a caret that steps out of it.
        if ((vkey == pm::VK_BACKSPACE || vkey == pm::VK_LEFT) && k < before && k < d->LeftChar &&
            d->LeftChar > 0)
            --d->LeftChar;
        // One step of the view is enough for equal widths; slideLeftToRight adds more if the new
        // character is wider.
        if (vkey == pm::VK_RIGHT && k > before && k > d->RightChar) ++d->LeftChar;
    } else {
        const char c = static_cast<char>(chr & 0xFF);
        bool store = true;
        if (d->kltInsMode) {
            // Inserting pushes the last cell out, so it must be blank or the key is refused. "AB
            // " with k 1 and X typed becomes "AXB  " with k 2, while "ABCDE" stays as it is.
            if (s[size - 1] == ' ')
                std::memmove(s + k + 1, s + k, static_cast<std::size_t>(size - 1 - k));
            else
                store = false;
        }
        if (store) {
            s[k] = c;
            // In the last cell the character is stored, but the caret has nowhere to go and the
            // alarm says so.
            if (k < size - 1)
                ++k;
            else
                pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
        } else {
            pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
        }
    }
    // Must be written back before the slide, which reads kltIndex to decide how far to move.
    d->kltIndex = static_cast<std::int16_t>(k);
    slideLeftToRight(hwnd, d);
    placeFieldCaret(hwnd, d, false);
    return result;
}

short HebCharInput(pm::HWND hwnd, pm::USHORT fs, pm::USHORT chr, pm::USHORT vkey, _ZepHebrStrData* d) {
    const int size = d->Size;
    if (size <= 0) return 0;
    int k = d->kltIndex;
    short result = 0;
    char* s = d->String;
    if (isVirtualKey(fs, chr)) {
        switch (vkey) {
            case pm::VK_BACKSPACE:
                // Backspace removes the cell to the right of the caret, and the last cell has
                // none.
                if (k == size - 1) {
                    pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
                    break;
                }
                rtlCloseRightOfCaret(d, k);
                break;
            case pm::VK_DELETE:
                rtlCloseAtCaret(d, k);
                break;
            case pm::VK_END:
                // End and Home follow the reading direction: the line ends at cell 0 and begins at
                // the last cell.
                k = 0;
                break;
            case pm::VK_HOME:
                k = size - 1;
                break;
            case pm::VK_LEFT:
                result = 1;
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
                // An unknown key, Esc included, leaves without a redraw, unlike in TxtCharInput.
                return 0;
        }
    } else {
        const char c = static_cast<char>(chr & 0xFF);
        bool store = true;
        if (d->kltInsMode) {
            // Text grows to the left, so cell 0 must be free. "  CBA" with k 3 and X typed shifts
            // cells 1 to 3 left and becomes " CBXA" with k 2.
            if (s[0] == ' ')
                std::memmove(s, s + 1, static_cast<std::size_t>(k));
            else
                store = false;
        }
        if (store) {
            s[k] = c;
            if (k > 0)
                --k;
            else
                pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
        } else {
            pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
        }
    }
    d->kltIndex = static_cast<std::int16_t>(k);
    slideRightToLeft(hwnd, d);
    placeFieldCaret(hwnd, d, true);
    return result;
}

void rtlCaretLeft(_ZepHebrStrData* d, int& k) {
    if (k == 0) {
        pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
        return;
    }
    --k;
    // Only RightChar is moved, since the next HebStrDispCount computes LeftChar from it.
    if (k < d->LeftChar && d->LeftChar > 0) --d->RightChar;
}

void rtlCaretRight(_ZepHebrStrData* d, int& k) {
    if (k == d->Size - 1) {
        pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
        return;
    }
    ++k;
    if (k > d->RightChar) ++d->RightChar;
}

// "  CBA" with k 3 becomes "   CB" with k 4, the caret still on B. With k on the last cell the
// move would overwrite the closing NUL.
void rtlCloseRightOfCaret(_ZepHebrStrData* d, int& k) {
    std::memmove(d->String + 1, d->String, static_cast<std::size_t>(k + 1));
    d->String[0] = ' ';
    ++k;
    if (k >= d->RightChar) d->RightChar = static_cast<std::int16_t>(std::min(d->Size - 1, d->RightChar + 1));
}

// "  CBA" with k 3 becomes "   CA". With k 0 nothing moves and cell 0 is blanked.
void rtlCloseAtCaret(_ZepHebrStrData* d, int k) {
    std::memmove(d->String + 1, d->String, static_cast<std::size_t>(k));
    d->String[0] = ' ';
}

void slideRightToLeft(pm::HWND hwnd, _ZepHebrStrData* d) {
    pm::WindowPS ps(hwnd);
    HebStrDispCount(hwnd, ps.hps(), d, pm::WM_CHAR);
    // A caret left of the view gets sStart as its right edge, so its left edge falls short of the
    // limit and the view slides. Cell 0 uses 2 instead, so that it is not left half clipped.
    auto limit = [d] { return d->kltIndex == 0 ? pm::LONG{2} : pm::LONG{d->sStart}; };
    while (d->CursorPos[0] < limit() + d->CursorWidth && d->RightChar > d->kltIndex && d->RightChar > 0) {
        --d->RightChar;
        HebStrDispCount(hwnd, ps.hps(), d, pm::WM_CHAR);
        scrollStepPause();
    }
    // Brings back a caret right of the view, as after Home; the cap keeps RightChar on the last
    // cell.
    while (d->RightChar < d->kltIndex && d->RightChar < d->Size - 1) {
        ++d->RightChar;
        HebStrDispCount(hwnd, ps.hps(), d, pm::WM_CHAR);
        scrollStepPause();
    }
}

void paintRightToLeft(pm::HWND hwnd, pm::HPS hps, const pm::RECTL& update, _ZepHebrStrData* d) {
    paintFieldGround(hwnd, hps, update, d->Atr[1]);
    HebStrDispCount(hwnd, hps, d, pm::WM_PAINT);
}

bool attachStringData(pm::HWND hwnd, const task::_WindowFields& record, char type, int width) {
    auto* d = newFieldData<_ZepHebrStrData>(record, type);
    // The lower bound of 1 keeps Size - 1 a valid cell for the caret and the view.
    if (!d) return false;
    // The cells of the text buffer bound the field: a wider display is cut to them.
    d->Size = static_cast<std::int16_t>(std::clamp(width, 1, kStringCells));
    d->CursorPos[0] = 0;
    d->CursorPos[1] = 2;
    d->RightChar = static_cast<std::int16_t>(d->Size - 1);
    d->LeftChar = 0;
    d->kltInsMode = 1;
    d->kltIndex = static_cast<std::int16_t>(d->Size - 1);
    std::memset(d->String, ' ', static_cast<std::size_t>(d->Size) + 1);
    d->String[d->Size] = '\0';
    pm::WinSetWindowPtr(hwnd, 0, d);
    return true;
}

pm::MRESULT TextWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    return fieldWindowProc(kStringEditor<false>, hwnd, msg, mp1, mp2);
}

pm::MRESULT HebWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    return fieldWindowProc(kStringEditor<true>, hwnd, msg, mp1, mp2);
}

}  // namespace screens
