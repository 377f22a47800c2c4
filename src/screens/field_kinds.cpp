/*
 * Chooses, places and creates the windows of a screen's fields. The table kFieldKinds describes
 * the kinds and is turned at compile time into kStyleCodes, so a style code leads to its kind and
 * style bits by one lookup. createFieldWindow handles one record: FieldClass picks the kind, the
 * window is created with its starting text, the kind's attach function gives it private data, and
 * messages then set it up and show its value. registerFieldClasses has to run before that.
 * FieldCreation carries an open radio group from one record to the next, so the order of the calls
 * matters.
 */
#include "screens/field_kinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "interp/app_messages.h"
#include "pm/controls/controls.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/trace.h"
#include "pm/core/window.h"
#include "screens/bitmap_field.h"
#include "screens/button_field.h"
#include "screens/combo_field.h"
#include "screens/control_field.h"
#include "screens/date_field.h"
#include "screens/display_services.h"
#include "screens/entry_field.h"
#include "screens/field_common.h"
#include "screens/list_field.h"
#include "screens/multi_field.h"
#include "screens/numeric_field.h"
#include "screens/radio_field.h"
#include "screens/readonly_field.h"
#include "screens/screen_hooks.h"
#include "screens/static_field.h"
#include "screens/text_field.h"
#include "task/field_storage.h"
#include "task/title_placement.h"
#include "values/display_conversions.h"

namespace screens {

namespace {

using interp::AM_CREATE_FIELDS;
using interp::AM_SHOW_VALUE;
using IT = InitialText;

// clang-format off
constexpr FieldKind kFieldKinds[kFieldKindCount] = {
    // class             name                        style codes and bits
    //   procedure    attach            styled  rtl style  closes group  text              show value
    {kTextWindowClass,   "text",                     {{19, 0}},
         TextWndProc, attachStringData, true,  false, true,  IT::None,         true},
    {pm::WC_BUTTON,      "push button or check box", {{4, 0x0800}, {8, 0x0002}},
         nullptr,     attachButtonData,        true,  true,  true,  IT::InFieldValue, false},
    {pm::WC_STATIC,      "static text",              {{0, 0x0001}, {2, 0x0003}, {3, 0x000B}},
         nullptr,     attachStaticData,        true,  false, true,  IT::StoredText,   false},
    {pm::WC_BUTTON,      "radio group",              {{5, 0x0804}, {6, 0x0804}, {7, 0x0003}, {26, 0x0004}, {27, 0x0004}},
         nullptr,     nullptr,                 true,  true,  false, IT::None,         true},
    {kDateClass,         "date",                     {{20, 0}},
         DateWndProc, attachDateData,   true,  false, true,  IT::None,         true},
    {kNumericClass,      "numeric",                  {{21, 0}},
         IntWndProc,  attachStringData, false, false, false, IT::None,         true},
    {pm::WC_ENTRYFIELD,  "entry field",              {{9, 0x0000}, {10, 0x0002}, {11, 0x0001}},
         nullptr,     attachEntryData,         true,  true,  true,  IT::None,         true},
    {pm::WC_MLE,         "multi-line field",         {{12, 0x0002}, {13, 0x0006}},
         nullptr,     attachMultiData,         true,  true,  true,  IT::StoredText,   true},
    {kHebrewClass,       "right-to-left text",       {{22, 0}},
         HebWndProc,  attachStringData, true,  false, true,  IT::None,         true},
    {pm::WC_COMBOBOX,    "combo box",                {{14, 0x0001}, {15, 0x0002}, {16, 0x0004}, {17, 0x0002}, {24, 0x0004}},
         nullptr,     attachComboData,         true,  false, true,  IT::None,         true},
    {pm::WC_LISTBOX,     "list box",                 {{18, 0x0004}},
         nullptr,     attachListboxData,       true,  true,  true,  IT::None,         true},
    {pm::WC_STATIC,      "group box",                {{1, 0x0002}},
         nullptr,     attachStaticData,        true,  true,  false, IT::StoredText,   false},
    {"Edit",             "embedded edit window",     {{23, 0}},
         nullptr,     nullptr,          false, false, false, IT::None,         true},
    {kBitmapFieldClass,  "bitmap field",             {{25, 0}},
         BitmapFieldProc, attachBitmapData,       true,  false, true,  IT::None,         true},
    {kDateClass,         "date",                     {{28, 0}},
         DateWndProc, attachDateData,   true,  false, true,  IT::None,         true},
};
// clang-format on

// The kind and style bits of every style code, read from the table.
struct CodeEntry {
    short kind = -1;
    pm::ULONG bits = 0;
};
// Inverts the table: code 26 stands in row 3 with bits 0x0004, so entry 26 becomes {3, 0x0004}.
// Slots with a negative code are unused and skipped.
constexpr std::array<CodeEntry, kHighestStyleCode + 1> kStyleCodes = [] {
    std::array<CodeEntry, kHighestStyleCode + 1> codes{};
    for (short k = 0; k < kFieldKindCount; ++k)
        for (const StyleCode& s : kFieldKinds[k].styles)
            if (s.code >= 0) codes[static_cast<std::size_t>(s.code)] = {k, s.bits};
    return codes;
}();
// Counts the used slots. The count is needed beside the filled entries because a code listed twice
// would overwrite its first entry unnoticed: with 29 codes, 29 used slots and no entry left at -1,
// no code can occur twice.
constexpr int kListedCodes = [] {
    int n = 0;
    for (const FieldKind& row : kFieldKinds)
        for (const StyleCode& s : row.styles) n += s.code >= 0 ? 1 : 0;
    return n;
}();
static_assert(kListedCodes == kHighestStyleCode + 1 &&
                  std::ranges::all_of(kStyleCodes, [](const CodeEntry& e) { return e.kind >= 0; }),
              "every style code 0-28 chooses exactly one kind");

const task::_WindowFields& record(std::uint16_t index) {
    return task::pWindowFields[index];
}

const task::_FldStruct* fieldOf(std::uint16_t field) {
    if (field >= task::tableCount(task::SLOT_FIELDS)) return nullptr;
    return &task::pFldStruct[field];
}

// The text a window is created with. Kinds marked None get an empty one, as they receive their
// value through AM_SHOW_VALUE. A missing field or a failed read also gives an empty text.
std::string initialText(short kind, const task::_WindowFields& rec) {
    auto storedText = [](std::uint16_t field) {
        const task::_FldStruct* f = fieldOf(field);
        if (!f) return std::string();
        std::string s(f->sLength, '\0');
        if (task::VsHighGet(static_cast<short>(field), s.data()) != 0) return std::string();
        // A value may fill all sLength bytes without a zero byte; c_str adds one behind them, so
        // strlen stops at the end at the latest.
        s.resize(std::strlen(s.c_str()));
        return s;
    };
    switch (fieldKind(kind).text) {
        case InitialText::InFieldValue: {
            const task::_FldStruct* f = fieldOf(rec.sInFieldPtr);
            if (!f) return {};
            // At least 16 zeroed bytes, so the conversion finds zeros behind a value shorter than
            // that.
            std::string stored(std::max<std::size_t>(f->sLength, 16), '\0');
            if (task::VsHighGet(static_cast<short>(rec.sInFieldPtr), stored.data()) != 0) return {};
            std::vector<char> text(values::displayTextCapacity(f->Format) + 1, '\0');
            values::TransNum2Text(stored.data(), text.data(), f->Format, text.size());
            std::string s(text.data());
            if (s.size() > f->Format.sLength) s.resize(f->Format.sLength);
            return s;
        }
        case InitialText::StoredText:
            return storedText(rec.sOutFieldPtr);
        case InitialText::None:
            break;
    }
    return {};
}

pm::HWND createChild(FieldCreation& c, const char* cls, const std::string& text, pm::ULONG style, float x,
                     float y, float cx, float cy, pm::USHORT id) {
    pm::RECTL r;
    Char2DispLocation(c.hps, &r, x, y, cx, cy);
    pm::HWND h = pm::WinCreateWindow(c.line, cls, text.c_str(), style | pm::WS_VISIBLE, r.xLeft, r.yBottom,
                                     r.xRight - r.xLeft, r.yTop - r.yBottom, c.line, pm::HWND_BOTTOM, id,
                                     nullptr, nullptr);
    // One more try with the same rectangle, text and identifier, after RightFieldStyle has been
    // given the style with a blank subtype and 9999, a number outside the kinds of this table. If
    // that fails too, the caller gets null.
    if (!h) {
        std::uint32_t s = style;
        values::RightFieldStyle(&s, ' ', 9999);
        h = pm::WinCreateWindow(c.line, cls, text.c_str(), s | pm::WS_VISIBLE, r.xLeft, r.yBottom,
                                r.xRight - r.xLeft, r.yTop - r.yBottom, c.line, pm::HWND_BOTTOM, id, nullptr,
                                nullptr);
    }
    return h;
}

pm::HWND createReadOnly(FieldCreation& c, short kind, const task::_WindowFields& rec, const std::string& text,
                        float x, float y, float cx, float cy, pm::USHORT id) {
    const pm::HWND h = createChild(c, kReadOnlyFieldClass, text, 0, x, y, cx, cy, id);
    if (h && !attachReadOnlyData(h, rec, kind)) allocationTones(false);
    return h;
}

void createRadioGroup(FieldCreation& c, _WNDCTL& e, const task::_WindowFields& rec, short resolved) {
    const task::_FldStruct* out = fieldOf(rec.sOutFieldPtr);
    const task::_FldStruct* vec = fieldOf(rec.sInFieldPtr);
    // The choices are the elements of the vector named by the in-field, limited to its sRepFactor;
    // a missing field or one that is not a vector gives none.
    const int count =
        vec && task::isVector(*vec)
            ? std::min<int>(task::vectorCount(static_cast<short>(rec.sInFieldPtr)), vec->sRepFactor)
            : 0;
    task::_WindowFields layoutRec = rec;
    layoutRec.cStyle = static_cast<std::uint16_t>(resolved);
    const int width = out ? out->Format.sLength : 0;
    const RadioLayout l = radioGroupLayout(layoutRec, count, width);
    if (l.buttons == 0) {
        // A group without choices still gets its window, so that the screen's entry has one.
        e.hwndFieldWnd = createReadOnly(c, KIND_RADIO, rec, "", rec.Pos.cx, rec.Pos.cy, rec.Dimensions.cx,
                                        rec.Dimensions.cy, e.sID);
        return;
    }
    const char type = out ? out->Format.cType : ' ';
    const char subtype = out ? out->Format.cSubType : ' ';
    std::uint32_t style = FieldStyle(type, subtype, static_cast<short>(rec.cStyle));
    values::RightFieldStyle(&style, subtype, KIND_RADIO);
    std::vector<pm::HWND> buttons;
    // The buttons share one identifier and one style; the first also has WS_GROUP, which starts
    // the group that lasts until the next window with that bit. With dy -1, button 2 stands two
    // rows below button 0.
    for (int k = 0; k < l.buttons; ++k) {
        const std::string label = choiceText(rec.sInFieldPtr, k, std::max(0, l.labelLength));
        const pm::HWND h = createChild(c, pm::WC_BUTTON, label, style | (k == 0 ? pm::WS_GROUP : 0),
                                       l.x + l.dx * static_cast<float>(k), l.y + l.dy * static_cast<float>(k),
                                       l.width, l.height, e.sID);
        if (h) buttons.push_back(h);
    }
    if (buttons.empty()) return;
    e.hwndFieldWnd = buttons.front();
    attachRadioGroup(buttons, rec, resolved, width);
}

}  // namespace

const FieldKind& fieldKind(short kind) {
    return kFieldKinds[kind >= 0 && kind < kFieldKindCount ? kind : KIND_STATIC];
}

// Style 99 leaves the choice to the field's type and subtype; other codes are taken as given at
// first. Type X with subtype '3' and style 99 gives code 21, the numeric kind.
short FieldClass(char type, char subtype, short style, short* resolvedStyle) {
    short code = style;
    if (code == 99) {
        switch (type) {
            case 'D':
            case 'T':
                code = 20;
                break;
            case 'S':
                code = 19;
                break;
            case 'B':
            case 'F':
            case 'I':
            case 'L':
            case 'M':
            case 'R':
            case 'Z':
                code = 21;
                break;
            case 'X':
                if (subtype == '-' || subtype == 'I' || (subtype >= '0' && subtype <= '9'))
                    code = 21;
                else if (subtype == 'A' || subtype == 'D' || subtype == 'T')
                    code = 20;
                else if (subtype == 'H')
                    code = 22;
                else
                    code = 19;  // any other text subtype is typed as text
                break;
            default:
                code = 19;
                break;
        }
    }
    // These subtypes override even an explicit code: subtype C with style 9 becomes a text window,
    // not an entry field. The range check comes after this, because the code then indexes
    // kStyleCodes.
    if (subtype == 'C' || subtype == 'F' || subtype == 'G') code = 19;
    // A code outside the tables shows its value read-only, as static text does.
    if (code < 0 || code > kHighestStyleCode) code = 0;
    if (resolvedStyle) *resolvedStyle = code;
    return kStyleCodes[static_cast<std::size_t>(code)].kind;
}

// Resolves the code through FieldClass first, so style 99 and codes outside the table get the bits
// of the kind FieldClass chooses.
pm::ULONG FieldStyle(char type, char subtype, short style) {
    short code = 0;
    FieldClass(type, subtype, style, &code);
    return kStyleCodes[static_cast<std::size_t>(code)].bits | pm::WS_VISIBLE;
}

bool CalcTitFldCoord(std::uint16_t recIndex, task::_ZepPoint* pos, task::_ZepPoint* size, char part) {
    return task::CalcTitFldCoord(record(recIndex), pos, size, part);
}

// Works in character cells with y growing upwards. The switch finds the area left for the buttons,
// vw by vh, and its top row: for place 0 with y 10 and height 5 the top row is 14. The title's
// place decides which side of fSplitLinePos remains.
RadioLayout radioGroupLayout(const task::_WindowFields& rec, int choices, int labelLength) {
    RadioLayout l;
    float x = rec.Pos.cx, y = rec.Pos.cy;
    const float w = rec.Dimensions.cx, h = rec.Dimensions.cy, s = rec.fSplitLinePos;
    float vw = w, vh = h;
    switch (rec.cTitPlace) {
        case 0:
            y += h - 1;
            break;
        case 3:
            vw = s;
            y += h - 1;
            break;
        case 6:
            vh = h - s;
            y += h - 1;
            break;
        case 9:
            vw = w - s;
            x += s;
            y += h - 1;
            break;
        case 12:
            vh = s;
            y += s - 1;
            break;
        default:
            break;
    }
    int L = labelLength;
    l.width = w;
    if (rec.cStyle == 6 || rec.cStyle == 27) {
        // Side by side, a button takes the label plus 5 cells. Label 7 in an area 40 wide gives b
        // 12 and n 3, so of five choices three get buttons, at offsets 0, 12 and 24; the others
        // are left out.
        float b = static_cast<float>(L + 5);
        if (b > std::trunc(vw)) b = std::trunc(vw);
        int n = b > 0 ? static_cast<int>(std::trunc(vw / b)) : 1;
        n = std::max(1, std::min(n, choices));
        l.buttons = choices > 0 ? n : 0;
        l.width = b;
        l.height = vh;
        // Turns the top row into the bottom one, since these buttons span the full height: row 14
        // with height 5 gives 10.
        y = y + 1 - vh;
        l.dx = b;
    } else {
        // One choice per row (codes 5, 26, and the plain radio buttons of code 7).
        if (static_cast<float>(L + 5) > vw) {
            // Label 20 in an area 18 wide is cut to 13. In an area under 5 wide the result is
            // negative, which createRadioGroup raises to 0.
            L = static_cast<int>(std::trunc(vw)) - 5;
            l.width = vw;
        }
        l.buttons = std::max(0, std::min(static_cast<int>(std::trunc(vh)), choices));
        l.height = 1;
        l.dy = -1;
    }
    l.x = x;
    l.y = y;
    l.labelLength = L;
    return l;
}

// A combo box window's height includes its drop-down list, so a one-row field needs more room.
// Position 10 and height 1 become 6.2 and 5: the top moves from 11 to 11.2 while the list extends
// downwards.
void comboCreationRect(task::_ZepPoint* pos, task::_ZepPoint* size) {
    if (size->cy < 2) {
        size->cy = 5;
        pos->cy = pos->cy - 3.8f;
    }
}

bool registerFieldClasses(pm::HAB hab) {
    bool ok = pm::WinRegisterClass(hab, kReadOnlyFieldClass, readOnlyFieldProc, 0, 4) != 0;
    for (short k = 0; k < kFieldKindCount; ++k) {
        const FieldKind& row = kFieldKinds[k];
        // The date kinds share one class.
        const bool registered = std::any_of(kFieldKinds, kFieldKinds + k, [&](const FieldKind& earlier) {
            return std::strcmp(earlier.className, row.className) == 0;
        });
        // Rows without a procedure have no class of their own to register here. A failure clears
        // ok, but the remaining classes are still tried.
        if (row.windowProc && !registered)
            ok &= pm::WinRegisterClass(hab, row.className, row.windowProc, 0, 4) != 0;
    }
    return ok;
}

// Fills the entry before the window exists, then creates, attaches, and sends AM_CREATE_FIELDS
// before AM_SHOW_VALUE, so a value is shown in a window that is already set up.
void createFieldWindow(FieldCreation& c, _WNDCTL& e, std::uint16_t recIndex) {
    const task::_WindowFields& rec = record(recIndex);
    const task::_FldStruct* out = fieldOf(rec.sOutFieldPtr);
    const char type = out ? out->Format.cType : ' ';
    const char subtype = out ? out->Format.cSubType : ' ';
    e.sVirIndex = recIndex;
    e.sID = ZepGenerateWinId();
    e.sSubScreen = static_cast<std::int16_t>(rec.sSubScreen);
    e.sIsVisual = e.sIsInputAble = 1;
    e.sType = static_cast<std::uint16_t>(static_cast<unsigned char>(type));
    short resolved = 0;
    short kind = FieldClass(type, subtype, static_cast<short>(rec.cStyle), &resolved);
    if (!out) {
        // A record naming no field shows an empty read-only box rather than editing nothing.
        pm::traceLine("screens: window-field record " + std::to_string(recIndex) + " names no field");
        kind = KIND_STATIC;
    }

    const FieldKind& row = fieldKind(kind);
    if (kind == KIND_RADIO) {
        createRadioGroup(c, e, rec, resolved);
        c.groupOpen = true;
        if (!e.hwndFieldWnd) return;
        // The group's messages go to its first button, which sets up all of them.
        pm::WinSendMsg(e.hwndFieldWnd, AM_CREATE_FIELDS, pm::MPVOID, pm::MPVOID);
        pm::WinSendMsg(e.hwndFieldWnd, AM_SHOW_VALUE, pm::MPVOID, pm::MPVOID);
        return;
    }
    if (!row.attach)
        pm::traceLine("screens: field " + std::to_string(rec.sOutFieldPtr) + " (" + row.name + ", class " +
                      row.className + ") shown read-only: its window is not built yet");
    std::uint32_t style = row.styled ? FieldStyle(type, subtype, static_cast<short>(rec.cStyle)) : 0;
    if (row.rightToLeftStyle) values::RightFieldStyle(&style, subtype, kind);
    // A window with WS_GROUP ends the radio group before it. Kinds that do not close it, such as
    // numeric fields, leave groupOpen set for a later record.
    if (c.groupOpen && row.closesRadioGroup) {
        style |= pm::WS_GROUP;
        c.groupOpen = false;
    }
    // Copies, because the title and combo box adjustments below must not alter the shared record.
    // For places 0 and '#' the title adjustment is skipped.
    task::_ZepPoint pos = rec.Pos, size = rec.Dimensions;
    if (rec.cTitPlace != 0 && rec.cTitPlace != '#') CalcTitFldCoord(recIndex, &pos, &size, 'F');
    if (kind == KIND_COMBO) comboCreationRect(&pos, &size);

    const std::string text = initialText(kind, rec);
    // The test of out matters for records without a field: their static kind has an attach
    // function, but they still become read-only. built also guarantees that out can be read in the
    // attach call below.
    const bool built = row.attach && out;
    const pm::HWND h =
        built ? createChild(c, row.className, text, style, pos.cx, pos.cy, size.cx, size.cy, e.sID)
              : createReadOnly(c, kind, rec, text, pos.cx, pos.cy, size.cx, size.cy, e.sID);
    e.hwndFieldWnd = h;
    if (!h) {
        pm::traceLine("screens: the window of field " + std::to_string(rec.sOutFieldPtr) +
                      " could not be created");
        return;
    }
    // A failed attach leaves the handle in the entry, but no messages are sent to a window without
    // its data.
    if (built && !row.attach(h, rec, type, out->Format.sLength)) return;
    pm::WinSendMsg(h, AM_CREATE_FIELDS, pm::MPVOID, pm::MPVOID);
    if (row.showValueAtCreation) pm::WinSendMsg(h, AM_SHOW_VALUE, pm::MPVOID, pm::MPVOID);
}

}  // namespace screens
