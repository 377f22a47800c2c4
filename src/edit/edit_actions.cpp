/*
 * Holds the data side of an edit window: each row is a flat byte buffer that DispServ fills from
 * the task's fields and RowToFields writes back, while separate key buffers remember positions in
 * the list. The window's entries in the operation table supply its key, menu items, accelerators
 * and the routines to run. EditCreate ties this together, and its order matters: the first
 * operation entry gives the key, and the key and field lengths give the buffer sizes. Routines are
 * only requested here by posting a message, so sState records what the window is waiting for.
 */
#include "edit/edit_actions.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "edit/edit_display.h"
#include "edit/edit_sections.h"
#include "edit/edit_services.h"
#include "interp/app_messages.h"
#include "interp/desktop_link.h"
#include "interp/interp_services.h"
#include "pm/controls/frame.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "task/environment.h"
#include "task/field_storage.h"
#include "task/interp_state.h"

namespace edit {

namespace {

// A field number outside the table counts as length 0, so it takes no room in a row. The code that
// fills a row and the code that reads it must use the same lengths, or their offsets drift apart.
int fieldLength(int field) {
    return field >= 0 && field < task::tableCount(task::SLOT_FIELDS) ? task::pFldStruct[field].sLength : 0;
}

// The segment fields of the window's key (the key of its first operation), at most eight.
std::vector<int> keyFields(const _Edit_Reserv_Area* p) {
    // The result stays empty when the window has no operations or its first one names no valid
    // key; the key size is then 0.
    std::vector<int> fields;
    if (p->sOperTbl < 0) return fields;
    const int key = task::pEditOp[p->sOperTbl].sKey;
    if (key < 0 || key >= task::tableCount(task::SLOT_KEYS)) return fields;
    // A negative segment ends the list, whereas one beyond the field table is only skipped and
    // later segments still count.
    for (const std::int16_t f : task::pKeyStruct[key].sKeySegments) {
        if (f < 0) break;
        if (f < task::tableCount(task::SLOT_FIELDS)) fields.push_back(f);
    }
    return fields;
}

// Returns null for an unknown type. CreateEditKey and CleanPointers don't test for that because
// they loop from KEY_TOP to KEY_CHOSEN only.
std::vector<char>* keyBuffer(_Edit_Reserv_Area* p, int type) {
    switch (type) {
        case KEY_TOP:
            return &p->cCurTopPtr;
        case KEY_CURRENT:
            return &p->cCurrentPtr;
        case KEY_CHOSEN:
            return &p->cChosenPtr;
        default:
            return nullptr;
    }
}

// A row is the display fields, then the key, then one status byte. With DisplayLength 30 and
// sKeySize 6 that makes 37 bytes: the key starts at offset 30 and the status is at 36.
std::size_t rowSize(const _Edit_Reserv_Area* p) {
    return static_cast<std::size_t>(p->DisplayLength + p->sKeySize + 1);
}

// The status is the last byte of the row, 1 meaning displayed. The row number isn't checked here,
// so callers must pass a valid one.
void setStatus(_Edit_Reserv_Area* p, int row, char status) {
    p->pEditLine[static_cast<std::size_t>(row)].back() = status;
}

// The window's entries: from sOperTbl while sID is the window's task window.
template <typename Fn>
short findEntry(const _Edit_Reserv_Area* p, Fn match) {
    // Relies on a window's entries standing together in the table: the search stops at the first
    // entry with another sID, so a later stray entry would not be found.
    if (p->sOperTbl < 0) return -1;
    for (int i = p->sOperTbl; i < task::tableCount(task::SLOT_EDIT_OPS); ++i) {
        if (task::pEditOp[i].sID != static_cast<std::uint16_t>(p->sWinPtr)) break;
        if (match(task::pEditOp[i])) return static_cast<short>(i);
    }
    return -1;
}

}  // namespace

// The records of a window must be adjacent, as only the first run is taken. For a window without
// records both ends equal the table size, so loops over the range do nothing.
RecordRange windowRecords(short window) {
    const int n = task::tableCount(task::SLOT_WINDOW_FIELDS);
    int i = 0;
    while (i < n && task::pWindowFields[i].sWindowID != static_cast<std::uint16_t>(window)) ++i;
    int end = i;
    while (end < n && task::pWindowFields[end].sWindowID == static_cast<std::uint16_t>(window)) ++end;
    return {i, end};
}

// Summed as an int and capped at 32000 so that the result fits a short.
short LineSize(short window) {
    const RecordRange r = windowRecords(window);
    int size = 0;
    for (int i = r.first; i < r.end; ++i) size += fieldLength(task::pWindowFields[i].sOutFieldPtr);
    return static_cast<short>(std::min(size, 32000));
}

// DisplayLength and sKeySize must be final by now, since they give the row size. The zero fill
// also clears the status byte, so no row counts as displayed.
void EditMaloc(_Edit_Reserv_Area* p) {
    for (std::vector<char>& line : p->pEditLine) line.assign(rowSize(p), 0);
}

// Needs sOperTbl, through which the key is found. The three key buffers get the same size, which
// lets RowKeyToBuffer copy a row's key into whichever one is asked for.
void CreateEditKey(_Edit_Reserv_Area* p) {
    int size = 0;
    for (const int f : keyFields(p)) size += fieldLength(f);
    p->sKeySize = static_cast<short>(size);
    for (int t = KEY_TOP; t <= KEY_CHOSEN; ++t) keyBuffer(p, t)->assign(static_cast<std::size_t>(size), 0);
}

namespace {

// Each key segment field with its place in key buffer `type`.
template <typename Fn>
void eachKeySegment(_Edit_Reserv_Area* p, int type, Fn fn) {
    // Segments lie end to end in key order: lengths 4 and 6 give offsets 0 and 4 in a 10-byte
    // buffer. The walk stops at a segment that would run past the end of the buffer.
    std::vector<char>* b = keyBuffer(p, type);
    if (!b) return;
    std::size_t off = 0;
    for (const int f : keyFields(p)) {
        const auto len = static_cast<std::size_t>(fieldLength(f));
        if (off + len > b->size()) break;
        fn(static_cast<short>(f), b->data() + off);
        off += len;
    }
}

}  // namespace

// Moves the key from the buffer into the task's fields, for instance to position a routine that
// reads by key; GetKeyVal goes the other way.
void PutKeyVal(_Edit_Reserv_Area* p, int type) {
    eachKeySegment(p, type, [](short field, char* at) { task::VsHighPut(field, at); });
}

void GetKeyVal(_Edit_Reserv_Area* p, int type) {
    eachKeySegment(p, type, [](short field, char* at) { task::VsHighGet(field, at); });
}

// The key is taken as stored bytes from behind the display fields, without looking at the row's
// status. A cleared row therefore yields a key of zeros.
void RowKeyToBuffer(_Edit_Reserv_Area* p, int row, int type) {
    std::vector<char>* b = keyBuffer(p, type);
    if (!b || row < 0 || row >= kMaxRows) return;
    const std::vector<char>& line = p->pEditLine[static_cast<std::size_t>(row)];
    std::memcpy(b->data(), line.data() + p->DisplayLength, b->size());
}

// Takes a snapshot of the fields' present values, so it has to run while the fields still hold the
// record meant for this row.
void DispServ(_Edit_Reserv_Area* p, int row) {
    if (row < 0 || row >= kMaxRows) return;
    std::vector<char>& line = p->pEditLine[static_cast<std::size_t>(row)];
    std::size_t off = 0;
    const RecordRange r = windowRecords(p->sWinPtr);
    std::vector<char> value;
    auto fetch = [&](int field) {
        const auto len = static_cast<std::size_t>(fieldLength(field));
        value.assign(len, 0);
        // A failed fetch may leave part of a value behind, so the value is zeroed and the row gets
        // a defined content.
        if (task::VsHighGet(static_cast<short>(field), value.data()) != 0)
            std::fill(value.begin(), value.end(), 0);
        std::memcpy(line.data() + off, value.data(), std::min(len, line.size() - 1 - off));
        off += len;
    };
    for (int i = r.first; i < r.end; ++i) fetch(task::pWindowFields[i].sOutFieldPtr);
    // The key goes in even when its fields are also shown, so that the record of this row can be
    // identified later without reading it again.
    for (const int f : keyFields(p)) fetch(f);
    line.back() = 1;
}

// Does nothing for a row that isn't displayed, so the fields keep their values instead of being
// overwritten with zeros.
void RowToFields(_Edit_Reserv_Area* p, int row) {
    if (!IsDisplayed(p, row)) return;
    const std::vector<char>& line = p->pEditLine[static_cast<std::size_t>(row)];
    std::size_t off = 0;
    auto put = [&](int field) {
        const auto len = static_cast<std::size_t>(fieldLength(field));
        // The comparison is >= because the last byte is the status. In a 37-byte row a value may
        // end at offset 36 but not at 37.
        if (off + len >= line.size()) return;
        task::VsHighPut(static_cast<short>(field), line.data() + off);
        off += len;
    };
    const RecordRange r = windowRecords(p->sWinPtr);
    for (int i = r.first; i < r.end; ++i) put(task::pWindowFields[i].sOutFieldPtr);
    for (const int f : keyFields(p)) put(f);
}

// EditMaloc must have run first, because back() on an empty buffer is undefined.
bool IsDisplayed(const _Edit_Reserv_Area* p, int row) {
    return row >= 0 && row < kMaxRows && p->pEditLine[static_cast<std::size_t>(row)].back() == 1;
}

// Counts from the top down to the first row not displayed; displayed rows below such a gap are
// left out.
int ShownRows(const _Edit_Reserv_Area* p) {
    int n = 0;
    while (n < p->sNoOfRows && IsDisplayed(p, n)) ++n;
    return n;
}

// Gives 0 both for one shown row and for none. Use ShownRows where the difference matters.
int LastLineInArray(const _Edit_Reserv_Area* p) {
    return std::max(ShownRows(p) - 1, 0);
}

// The range is half open and clipped to the existing rows, so (0, kMaxRows) clears them all.
// Buffers keep their size, and the zeroed status byte hides the row.
void CleanDisBuffer(_Edit_Reserv_Area* p, int from, int to) {
    for (int r = std::max(from, 0); r < std::min(to, kMaxRows); ++r)
        std::fill(p->pEditLine[static_cast<std::size_t>(r)].begin(),
                  p->pEditLine[static_cast<std::size_t>(r)].end(), 0);
}

void CleanPointers(_Edit_Reserv_Area* p) {
    for (int t = KEY_TOP; t <= KEY_CHOSEN; ++t)
        std::fill(keyBuffer(p, t)->begin(), keyBuffer(p, t)->end(), 0);
}

// Row `to` is moved up to `from` and the rows between slip down one: A B C D over 0 to 3 becomes D
// A B C. Row `from` is marked displayed but still holds the old bytes of D, so the caller has to
// refill it.
void LogScrlDown(_Edit_Reserv_Area* p, int from, int to) {
    if (from < 0 || to >= kMaxRows || from >= to) return;
    std::rotate(p->pEditLine.begin() + from, p->pEditLine.begin() + to, p->pEditLine.begin() + to + 1);
    setStatus(p, from, 1);
}

// The mirror case: A B C D becomes B C D A. Rows `from` to `to` - 1 are marked displayed, while
// row `to` keeps the bytes and status of A until it is refilled.
void LogScrlUp(_Edit_Reserv_Area* p, int from, int to) {
    if (from < 0 || to >= kMaxRows || from >= to) return;
    std::rotate(p->pEditLine.begin() + from, p->pEditLine.begin() + from + 1, p->pEditLine.begin() + to + 1);
    for (int r = from; r < to; ++r) setStatus(p, r, 1);
}

short sGetOperEntryByName(const _Edit_Reserv_Area* p, std::uint16_t action) {
    return findEntry(p, [action](const task::_EditOp& op) { return op.sActionCode == action; });
}

// The -1 for a missing operation can go straight to StartRoutine, which treats it as a failed
// routine.
short sGetRoutineByName(const _Edit_Reserv_Area* p, std::uint16_t action) {
    const short e = sGetOperEntryByName(p, action);
    return e < 0 ? -1 : task::pEditOp[e].sRoutinePC;
}

// FlagIsOff is false for the -1 of a missing operation, so such an operation never passes for a
// success.
short sGetFlagByName(const _Edit_Reserv_Area* p, std::uint16_t action) {
    const short e = sGetOperEntryByName(p, action);
    return e < 0 ? -1 : task::pEditOp[e].Mtg;
}

// Looks at the entry in sEntryOperTab, checking only that it lies in the table and not that it
// belongs to this window.
short sGetFlagByNumber(const _Edit_Reserv_Area* p) {
    const int e = p->sEntryOperTab;
    return e >= 0 && e < task::tableCount(task::SLOT_EDIT_OPS) ? task::pEditOp[e].Mtg : -1;
}

short GetOperByNumber(const _Edit_Reserv_Area* p, short entry, short* routine) {
    *routine = -1;
    // The entry number must lie in the table and also belong to this window. On refusal both the
    // result and `routine` are -1.
    if (entry < 0 || entry >= task::tableCount(task::SLOT_EDIT_OPS) ||
        task::pEditOp[entry].sID != static_cast<std::uint16_t>(p->sWinPtr))
        return -1;
    *routine = task::pEditOp[entry].sRoutinePC;
    return static_cast<short>(task::pEditOp[entry].sActionCode);
}

// An undefined flag, such as -1, is neither on nor off, so a false result doesn't prove that the
// flag is on.
bool FlagIsOff(short flag) {
    return flag >= 0 && flag < task::kFlagCount && task::Metagim[flag] == 0;
}

std::string OperationItemText(const task::_EditOp& op, std::int16_t language) {
    std::string text(op.cKeyText, sizeof op.cKeyText);
    // The key text fills a fixed array and may be padded with blanks or zeros. The explicit length
    // 2 is needed because the set itself contains a zero character.
    const std::size_t last = text.find_last_not_of(std::string(" \0", 2));
    text.erase(last == std::string::npos ? 0 : last + 1);
    if (language == task::kLanguageHebrew) return "\x08" + text;
    return text;
}

std::vector<pm::ACCEL> OperationAccelerators(std::uint16_t keyCode, pm::USHORT command) {
    if (keyCode == 0) return {};
    // Codes 1 to 55 are virtual keys and 256 to 511 are characters offset by 256; anything else
    // gets no accelerator.
    if (keyCode >= 1 && keyCode <= 55) return {{pm::AF_VIRTUALKEY, keyCode, command}};
    if (keyCode < 256 || keyCode > 511) return {};
    const auto c = static_cast<unsigned char>(keyCode - 256);
    std::vector<pm::ACCEL> keys{{pm::AF_CHAR, c, command}};
    // A letter is bound in both cases: 321 is 256 + 65, which gives 'A' and also 'a'. '+' and '*'
    // are accepted with and without Shift, and the listed punctuation with Shift only. The test
    // for 0 is needed because strchr also finds the terminator of the string.
    if (std::isalpha(c))
        keys.push_back({pm::AF_CHAR,
                        static_cast<pm::USHORT>(std::islower(c) ? std::toupper(c) : std::tolower(c)),
                        command});
    else if (c == '+' || c == '*')
        keys.push_back({static_cast<pm::USHORT>(pm::AF_CHAR | pm::AF_SHIFT), c, command});
    else if (std::strchr("!\"#$%&(){}:?<>|~_@", c) && c != 0)
        keys.front().fs |= pm::AF_SHIFT;
    return keys;
}

void EditActions(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    const pm::HWND frame = pm::WinQueryWindow(hwnd, pm::QW_PARENT);
    const pm::HWND bar = pm::WinWindowFromID(frame, pm::FID_MENU);
    // Looks a submenu up when the first operation needs it and keeps the handle in the reserve
    // area. A handle still null after the loop below marks a pull-down without items.
    auto pullDown = [&](pm::USHORT id, pm::HWND& kept) {
        if (!kept && bar) {
            pm::MENUITEM mi;
            if (pm::WinSendMsg(bar, pm::MM_QUERYITEM, pm::MPFROM2SHORT(id, 1), pm::MPFROMP(&mi)))
                kept = mi.hwndSubMenu;
        }
        return kept;
    };
    std::vector<pm::ACCEL> keys;
    for (int i = p->sOperTbl; i >= 0 && i < task::tableCount(task::SLOT_EDIT_OPS); ++i) {
        const task::_EditOp& op = task::pEditOp[i];
        if (op.sID != static_cast<std::uint16_t>(p->sWinPtr)) break;
        const std::string text = OperationItemText(op, task::Zepenviron.Language);
        if (text.empty()) continue;
        // The entry number is carried in the command: entry 5 becomes 0x2005, and subtracting
        // kEntryCommandBase gives the entry back.
        const auto command = static_cast<pm::USHORT>(kEntryCommandBase + i);
        pm::HWND menu;
        const std::uint16_t a = op.sActionCode;
        if (a == ACT_FIRST || a == ACT_LAST || (a >= ACT_PREVIOUS && a <= 7) || a == ACT_LOCATE)
            menu = pullDown(IDM_PULL_MOVE, p->hwndMove);
        else if (a == ACT_DISPLAY)
            menu = pullDown(IDM_PULL_PAINT, p->hwndPaint);
        else if (a >= ACT_EXIT && a <= ACT_EXIT_MINUS)
            menu = pullDown(IDM_PULL_EXIT, p->hwndFile);
        else if (a >= ACT_INSERT && a <= ACT_APPEND)
            menu = pullDown(IDM_PULL_EDIT, p->hwndEdit);
        // An action code outside the groups above has no menu, but its accelerators are still
        // added below.
        if (menu) {
            pm::MENUITEM mi;
            mi.id = command;
            pm::WinSendMsg(menu, pm::MM_INSERTITEM, pm::MPFROMP(&mi), pm::MPFROMP(text.c_str()));
        }
        for (const pm::ACCEL& k : OperationAccelerators(op.sKeyCode, command)) keys.push_back(k);
    }
    if (!keys.empty()) {
        p->accelerators = keys;
        p->hAccel = pm::createAccelTable(keys);
        pm::WinSetAccelTable(pm::WinQueryAnchorBlock(hwnd), p->hAccel, frame);
    }
    bool removed = false;
    // Pull-downs that received no item are taken off the bar. The frame is laid out again once at
    // the end, not after each removal.
    for (const auto& [id, kept] :
         {std::pair{IDM_PULL_EXIT, p->hwndFile}, std::pair{IDM_PULL_EDIT, p->hwndEdit},
          std::pair{IDM_PULL_PAINT, p->hwndPaint}, std::pair{IDM_PULL_MOVE, p->hwndMove}})
        if (!kept && bar) {
            pm::WinSendMsg(bar, pm::MM_DELETEITEM, pm::MPFROM2SHORT(id, 1), pm::MPVOID);
            removed = true;
        }
    if (removed) pm::formatFrame(frame);
}

void EnablePullDowns(pm::HWND hwnd, _Edit_Reserv_Area* p, bool enable) {
    const pm::HWND frame = pm::WinQueryWindow(hwnd, pm::QW_PARENT);
    const pm::HWND bar = pm::WinWindowFromID(frame, pm::FID_MENU);
    if (!bar) return;
    // Only pull-downs that survived EditActions have a handle; the others are no longer on the
    // bar.
    for (const auto& [id, kept] :
         {std::pair{IDM_PULL_EXIT, p->hwndFile}, std::pair{IDM_PULL_EDIT, p->hwndEdit},
          std::pair{IDM_PULL_PAINT, p->hwndPaint}, std::pair{IDM_PULL_MOVE, p->hwndMove}})
        if (kept)
            pm::WinSendMsg(bar, pm::MM_SETITEMATTR, pm::MPFROM2SHORT(id, 1),
                           pm::MPFROM2SHORT(pm::MIA_DISABLED, enable ? 0 : pm::MIA_DISABLED));
}

// sState is set before anything is posted, so it already names the pending step when the answer
// arrives.
void StartRoutine(pm::HWND hwnd, _Edit_Reserv_Area* p, short state, short routine) {
    p->sState = state;
    if (routine < 0 || routine >= task::tableCount(task::SLOT_COMMANDS)) {
        // No such operation: it ends at once, its flag undefined.
        pm::WinPostMsg(hwnd, interp::AM_REACTIVATE, pm::MPFROMSHORT(static_cast<pm::USHORT>(-1)), pm::MPVOID);
        return;
    }
    // The routine has not run when this returns. Code after a call must not count on its results
    // or flag.
    interp::postOrReport(
        interp::hwndCONTROL1Client, interp::AM_RESUME, pm::MPFROMSHORT(interp::RESUME_RUN_ROUTINE),
        pm::MPFROMSHORT(static_cast<pm::USHORT>(routine)),
        interp::PostFailure{.where = "EdtWin - routine", .text = "POST FAIL", .tones = {{{200, 500}}}});
}

void StartAction(pm::HWND hwnd, _Edit_Reserv_Area* p, short state, std::uint16_t action) {
    StartRoutine(hwnd, p, state, sGetRoutineByName(p, action));
}

// Rows are cleared first, so nothing from the earlier position counts as displayed while the
// routine is pending.
void EditFirst(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    CleanDisBuffer(p, 0, kMaxRows);
    StartAction(hwnd, p, 1, ACT_FIRST);
}

void EditLast(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    CleanDisBuffer(p, 0, kMaxRows);
    StartAction(hwnd, p, 2, ACT_LAST);
}

void EditCreate(pm::HWND hwnd, pm::HPS hps, _Edit_Reserv_Area* p) {
    EditScreenServices& s = editScreenServices();
    pm::RECTL r;
    pm::WinQueryWindowRect(hwnd, &r);
    p->sWinPtr = static_cast<short>(task::pEditWindow[p->sID].sWindowID);
    // At least 1, because the window height is divided by it below.
    p->sLineHight = static_cast<short>(std::max<long>(s.lineHeight ? s.lineHeight(hps, p->sWinPtr) : 1, 1));
    p->sWinWidth = static_cast<short>(r.xRight - r.xLeft);
    const short textLine = s.textLineHeight ? s.textLineHeight(hps) : 0;
    p->sWinHight = static_cast<short>(std::max<long>(r.yTop - r.yBottom - textLine, 0));
    // A last line is counted as a row when more than 0.49 of it fits. With lines of 30, a height
    // of 200 gives 6.67 and so 7 rows, while 190 gives 6.33 and so 6.
    const int whole = p->sWinHight / p->sLineHight;
    const double fraction = static_cast<double>(p->sWinHight) / p->sLineHight - whole;
    p->sNoOfRows = static_cast<short>(std::min(whole + (fraction > 0.49 ? 1 : 0), kMaxRows));
    p->sOperTbl = -1;
    // The first matching entry opens the window's run in the table. It has to be known before
    // CreateEditKey and EditActions; -1 means no operations.
    for (int i = 0; i < task::tableCount(task::SLOT_EDIT_OPS); ++i)
        if (task::pEditOp[i].sID == static_cast<std::uint16_t>(p->sWinPtr)) {
            p->sOperTbl = static_cast<short>(i);
            break;
        }
    EditTop2Chosen(p->sID);
    // The order is fixed: EditMaloc sizes the rows from DisplayLength and from the sKeySize that
    // CreateEditKey sets.
    p->DisplayLength = LineSize(p->sWinPtr);
    CreateEditKey(p);
    EditMaloc(p);
    EditTitle(hwnd, p);
    ZepCreateEditLine(p, hwnd);
    const pm::HWND frame = pm::WinQueryWindow(hwnd, pm::QW_PARENT);
    // The handle is needed by the two scroll bar calls below, which send their messages to it.
    p->hwndVScroll = pm::WinWindowFromID(frame, pm::FID_VERTSCROLL);
    p->sNoOfRecords = kNominalLines;
    ZepVSBMaintain(p, -4, true);
    RecentreScrollBar(p);
    p->IsBusy = p->IsConfirmed = false;
    p->sCurrentTopLogLine = p->sCurrentLogLine = 0;
    p->sVscrollPos = 0;
    p->sChosen = p->sLastChosen = 1;
    p->sFocusState = -1;
    p->sPendingFocus = -2;
    EditActions(hwnd, p);
    // A window lower than one row never shows one (its creator says so).
    if (p->sNoOfRows > 0)
        EditFirst(hwnd, p);
    else
        p->sState = 100;
}

}  // namespace edit
