/*
 * Draws the rows and column titles of an edit window and looks after its line window and scroll
 * bar. Positions are kept in character cells and turned into pixels by DisplayLocation with the
 * metrics of the current font. Row values are read straight from the row buffer by adding up field
 * lengths in window-record order, so drawing depends on the layout used when the row was filled.
 * The title strip instead keeps a pointer to the reserve area and reads the tables each time it
 * paints.
 */
#include "edit/edit_display.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "edit/edit_sections.h"
#include "edit/edit_services.h"
#include "interp/app_messages.h"
#include "pm/controls/scroll_bar.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/font.h"
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"
#include "task/environment.h"
#include "values/display_conversions.h"
#include "values/string_utils.h"

namespace edit {

namespace {

// Cell metrics of the presentation space's font.
struct Cells {
    // These values stand when the font metrics can't be queried.
    long cxChar = 8, cyChar = 16;
};

// Both sizes are at least 1, so a cell never collapses to nothing. The height adds the lower-case
// descent to the baseline extent: 16 and 4 give 20.
Cells cellsOf(pm::HPS hps) {
    pm::FONTMETRICS fm;
    Cells c;
    if (pm::GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
        c.cxChar = std::max<long>(fm.lAveCharWidth, 1);
        c.cyChar = std::max<long>(fm.lMaxBaselineExt + fm.lLowerCaseDescent, 1);
    }
    return c;
}

// Has to agree with the lengths used to fill the row buffers, including 0 for a field outside the
// table.
int fieldLength(int field) {
    return field >= 0 && field < task::tableCount(task::SLOT_FIELDS) ? task::pFldStruct[field].sLength : 0;
}

// The description is a fixed array: it is cut at the first zero, then trailing blanks go. One made
// of blanks comes back empty.
std::string descriptionOf(int field) {
    if (field < 0 || field >= task::tableCount(task::SLOT_FIELDS)) return {};
    std::string d(task::pFldStruct[field].cDescription, sizeof task::pFldStruct[field].cDescription);
    d.erase(std::find(d.begin(), d.end(), '\0'), d.end());
    d.erase(d.find_last_not_of(' ') == std::string::npos ? 0 : d.find_last_not_of(' ') + 1);
    return d;
}

// Both a zero and '#' in cTitPlace mean that no title is drawn beside the field.
bool hasTitle(const task::_WindowFields& wf) {
    return wf.cTitPlace != 0 && wf.cTitPlace != '#';
}

// The display text of the value at `at` (the field's stored bytes), trailing blanks kept.
std::string displayText(int field, const char* at) {
    char text[200] = {};
    IoEdit(text, sizeof text, static_cast<short>(field), at);
    return text;
}

}  // namespace

// The base is added in pixels after the cells are converted, and fractions are cut off. With cells
// 8 wide, x 2.5, cx 10 and base 3, xLeft is 20 + 3 = 23 and xRight is 23 + 80 = 103.
void DisplayLocation(pm::HPS hps, pm::RECTL* rect, float x, float y, float cx, float cy, short cxBase,
                     short cyBase) {
    const Cells c = cellsOf(hps);
    rect->xLeft = static_cast<pm::LONG>(static_cast<float>(c.cxChar) * x) + cxBase;
    rect->yBottom = static_cast<pm::LONG>(static_cast<float>(c.cyChar) * y) + cyBase;
    rect->xRight = rect->xLeft + static_cast<pm::LONG>(static_cast<float>(c.cxChar) * cx);
    rect->yTop = rect->yBottom + static_cast<pm::LONG>(static_cast<float>(c.cyChar) * cy);
}

// For a field outside the table the text is an empty string; with a size of 0 not even the
// terminator is written.
void IoEdit(char* text, std::size_t textSize, short field, const void* stored) {
    if (textSize == 0) return;
    text[0] = '\0';
    if (field < 0 || field >= task::tableCount(task::SLOT_FIELDS)) return;
    values::TransNum2Text(stored, text, task::pFldStruct[field].Format, textSize);
}

short EditDisplay(pm::HPS hps, short window, short cxBase, short cyBase, short opcode, const char* line) {
    if (opcode < ROW_NORMAL || opcode > ROW_MARKED) return 0;
    const bool inTable = window >= 0 && window < task::tableCount(task::SLOT_WINDOWS);
    const long windowBackground = inTable ? task::pWindowStruct[window].sBGAttrib : pm::CLR_BACKGROUND;
    // ROW_NORMAL draws over what is there, while the other codes first fill the whole row, in cyan
    // for ROW_MARKED. ROW_ERASE stops after the fill, before the row's bytes are read.
    if (opcode != ROW_NORMAL && inTable) {
        const task::_WindowStruct& ws = task::pWindowStruct[window];
        pm::RECTL row;
        DisplayLocation(hps, &row, 0, 0, ws.Dimensions.cx, ws.Dimensions.cy, cxBase, cyBase);
        pm::WinFillRect(hps, &row, opcode == ROW_MARKED ? pm::CLR_CYAN : windowBackground);
        if (opcode == ROW_ERASE) return 0;
    }
    EditScreenServices& s = editScreenServices();
    const RecordRange r = windowRecords(window);
    // Offset of the current field in `line`. It must advance for every record, even one whose text
    // isn't drawn, or all later fields would show the wrong bytes.
    std::size_t off = 0;
    for (int i = r.first; i < r.end; ++i) {
        const task::_WindowFields& wf = task::pWindowFields[i];
        const int field = wf.sOutFieldPtr;
        task::_ZepPoint pos = wf.Pos, size = wf.Dimensions;
        // A titled field shares its area with the title: 'T' asks for the title's part and 'F'
        // replaces the position and size used for the value. The value is asked for even when the
        // title gets no place.
        if (hasTitle(wf) && s.titleRect) {
            task::_ZepPoint tpos, tsize;
            if (s.titleRect(static_cast<std::uint16_t>(i), &tpos, &tsize, 'T')) {
                pm::RECTL tr;
                DisplayLocation(hps, &tr, tpos.cx, tpos.cy, tsize.cx, tsize.cy, cxBase, cyBase);
                const std::string title = descriptionOf(field);
                pm::WinDrawText(hps, static_cast<pm::LONG>(title.size()), title.c_str(), &tr, pm::CLR_NEUTRAL,
                                opcode == ROW_CHOSEN ? windowBackground : pm::CLR_BACKGROUND,
                                pm::DT_LEFT | pm::DT_VCENTER | pm::DT_ERASERECT);
            }
            s.titleRect(static_cast<std::uint16_t>(i), &pos, &size, 'F');
        }
        pm::RECTL fr;
        DisplayLocation(hps, &fr, pos.cx, pos.cy, size.cx, size.cy, cxBase, cyBase);
        const std::string text = displayText(field, line + off);
        if (s.stickText && field >= 0 && field < task::tableCount(task::SLOT_FIELDS))
            s.stickText(hps, &fr, text.c_str(), task::pFldStruct[field].Format.cSubType, wf.sBGAttrib,
                        wf.sFGAttrib);
        off += static_cast<std::size_t>(fieldLength(field));
    }
    return 0;
}

// Gives the row as plain text with the values as displayed, such as "12 | ABC". A row not
// displayed gives an empty string.
std::string RowText(const _Edit_Reserv_Area* p, int row) {
    std::string out;
    if (!IsDisplayed(p, row)) return out;
    const char* line = p->pEditLine[static_cast<std::size_t>(row)].data();
    const RecordRange r = windowRecords(p->sWinPtr);
    std::size_t off = 0;
    for (int i = r.first; i < r.end; ++i) {
        const int field = task::pWindowFields[i].sOutFieldPtr;
        if (i > r.first) out += " | ";
        out += displayText(field, line + off);
        off += static_cast<std::size_t>(fieldLength(field));
    }
    return out;
}

// y counts up from the bottom edge, but rows are numbered from 1 at the top, one more than their
// index in pEditLine. With height 100, row height 20 and 4 rows, y 85 is row 1 and y 25 is row 4.
// Below the rows the result is -1, above the window -2.
short sEditFindLine(long y, short rowHeight, short windowHeight, short rows, bool* onBoundary) {
    *onBoundary = false;
    if (y < 0) return -1;
    if (y >= windowHeight) return -2;
    // One step more than there are rows, to cover the strip left under the last row. It still
    // returns -1, but onBoundary can be set there, so test the result first.
    for (short i = 1; i <= rows + 1; ++i) {
        const long bottom = windowHeight - static_cast<long>(i) * rowHeight;
        const long top = bottom + rowHeight;
        // Each row owns its bottom pixel but not `top`, which belongs to the row above. The
        // boundary is the row's uppermost pixel, 99 for row 1 in the example above.
        if (y >= bottom && y < top) {
            *onBoundary = y == top - 1;
            return i <= rows ? i : -1;
        }
    }
    return -1;
}

// The line window is made once, one row high and without the visible style, so it stays hidden
// until it is put over a row. sWinWidth and sLineHight must be set before.
void ZepCreateEditLine(_Edit_Reserv_Area* p, pm::HWND hwnd) {
    EditScreenServices& s = editScreenServices();
    const pm::ULONG id = s.generateWinId ? s.generateWinId() : 0;
    p->hwndLine = pm::WinCreateWindow(hwnd, "Line", "", 0, 0, 0, p->sWinWidth, p->sLineHight, hwnd,
                                      pm::HWND_BOTTOM, id, nullptr, nullptr);
    const RecordRange r = windowRecords(p->sWinPtr);
    // The line window has to know its task window and number of records before it is told to
    // create its fields. If that fails, a message is shown and the window stays without fields.
    if (!p->hwndLine || !s.attachLineWords ||
        !s.attachLineWords(p->hwndLine, p->sWinPtr, static_cast<std::uint16_t>(r.end - r.first))) {
        if (s.help) s.help(0, " Edit Internal line Win Created");
        return;
    }
    pm::WinSendMsg(p->hwndLine, interp::AM_CREATE_FIELDS, pm::MPVOID, pm::MPVOID);
}

// Steps -4 to -1 are codes: go to the first position, back one, forward one, stay. Other values
// are added as they are, so from 10 a step of 5 gives 15 and -7 gives 3, but -3 gives 9.
void ZepVSBMaintain(_Edit_Reserv_Area* p, short step, bool refresh) {
    if (refresh) {
        p->sNoOfRecords = kNominalLines;
        pm::WinSendMsg(
            p->hwndVScroll, pm::SBM_SETTHUMBSIZE,
            pm::MPFROM2SHORT(static_cast<pm::USHORT>(p->sNoOfRows), static_cast<pm::USHORT>(p->sNoOfRecords)),
            pm::MPVOID);
    }
    if (step == -4)
        p->sVscrollPos = 1;
    else if (step == -3)
        --p->sVscrollPos;
    else if (step == -2)
        ++p->sVscrollPos;
    else if (step != -1)
        p->sVscrollPos = static_cast<short>(p->sVscrollPos + step);
    // Keeps the position between 1 and sNoOfRecords. Only the stored number changes; the scroll
    // bar is not told.
    p->sVscrollPos = std::clamp<short>(p->sVscrollPos, 1, p->sNoOfRecords);
}

// The thumb is put in the middle of a nominal range, leaving room to scroll both ways whatever the
// list really holds. With 20 rows the range is 0 to 980 and the thumb stands at 490.
void RecentreScrollBar(_Edit_Reserv_Area* p) {
    p->sVscrollMax = static_cast<short>(std::max(kNominalLines - p->sNoOfRows, 0));
    pm::WinSendMsg(p->hwndVScroll, pm::SBM_SETSCROLLBAR,
                   pm::MPFROMSHORT(static_cast<pm::USHORT>(p->sVscrollMax / 2)),
                   pm::MPFROM2SHORT(0, static_cast<pm::USHORT>(p->sVscrollMax)));
    // Replaces the thumb size ZepVSBMaintain sets on a refresh, so the later of the two calls
    // decides how the thumb looks.
    pm::WinSendMsg(p->hwndVScroll, pm::SBM_SETTHUMBSIZE,
                   pm::MPFROM2SHORT(kNominalLines / 2, static_cast<pm::USHORT>(kNominalLines)), pm::MPVOID);
    pm::WinEnableWindow(p->hwndVScroll, p->sVscrollMax > 0);
}

// The strip sits directly above the rows, in the height that EditCreate took off sWinHight. It
// therefore needs sWinHight and sWinWidth to be final.
void EditTitle(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    EditScreenServices& s = editScreenServices();
    pm::HPS hps = pm::WinGetPS(hwnd);
    const short h = s.textLineHeight ? s.textLineHeight(hps) : 0;
    pm::WinReleasePS(hps);
    const int userTitle = task::pEditWindow[p->sID].sUserTilePtr;
    std::string text;
    // The title field is optional; without a valid one the strip is created with an empty text.
    if (userTitle >= 0 && userTitle < task::tableCount(task::SLOT_FIELDS)) {
        char t[258] = {};
        values::TransField(t, static_cast<short>(userTitle), values::TRANS_FIELD_TO_TEXT, sizeof t - 1);
        text = t;
    }
    const pm::HWND title = pm::WinCreateWindow(hwnd, kEditTitleClass, text.c_str(), pm::WS_VISIBLE, 0,
                                               p->sWinHight, p->sWinWidth, h, hwnd, pm::HWND_TOP,
                                               s.generateWinId ? s.generateWinId() : 0, nullptr, nullptr);
    // The strip keeps this pointer and reads through it at each paint, so the reserve area must
    // outlive the strip and must not move.
    pm::WinSetWindowPtr(title, 0, p);
    p->hwndTitle = title;
}

pm::MRESULT EditTitlePrc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    if (msg != pm::WM_PAINT) return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    pm::PaintPS ps(hwnd);
    const auto* p = static_cast<const _Edit_Reserv_Area*>(pm::WinQueryWindowPtr(hwnd, 0));
    // The pointer is null until EditTitle has set it, so a paint that comes earlier draws nothing.
    if (!ps || !p) return pm::MRESULT{};
    const short w = p->sWinPtr;
    const long bg = w >= 0 && w < task::tableCount(task::SLOT_WINDOWS) ? task::pWindowStruct[w].sBGAttrib : 0;
    pm::RECTL all;
    pm::WinQueryWindowRect(hwnd, &all);
    pm::WinFillRect(ps.hps(), &all, bg);
    const RecordRange r = windowRecords(w);
    for (int i = r.first; i < r.end; ++i) {
        const task::_WindowFields& wf = task::pWindowFields[i];
        const int field = wf.sOutFieldPtr;
        if (field < 0 || field >= task::tableCount(task::SLOT_FIELDS)) continue;
        // At most 15 bytes of the description are taken; the sixteenth stays zero and ends the
        // string.
        char d[16] = {};
        std::memcpy(d, task::pFldStruct[field].cDescription, 15);
        if (task::Zepenviron.Language == task::kLanguageHebrew) values::ReversStrings(d, 15);
        pm::RECTL fr;
        // The column's x position and width come from the window record, while its y position is
        // replaced by 0 because the strip has one line of its own. Raising the top to that of the
        // strip centres the text over its full height.
        DisplayLocation(ps.hps(), &fr, wf.Pos.cx, 0, wf.Dimensions.cx, 1, 0, 0);
        fr.yTop = all.yTop;
        pm::WinDrawText(ps.hps(), 15, d, &fr, pm::CLR_NEUTRAL, bg, pm::DT_LEFT | pm::DT_VCENTER);
    }
    return pm::MRESULT{};
}

}  // namespace edit
