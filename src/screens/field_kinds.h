// The kinds of field window a screen is built of, in one descriptor table (kFieldKinds in the .cpp):
// for each kind its window class, its name in the trace, the style codes of a window-field record
// that choose it with their window style bits, how its window is created, and -- once it is built --
// its window procedure and the function that hands a new window its private data (field_window.h
// tells how a kind is built). Beside the table the rules that read it: the style code resolution
// (FieldClass, FieldStyle), the title and field parts of a record, the radio-group and combo-box
// geometry, the registration of our classes and the creation of a record's window.
#pragma once

#include <cstdint>

#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"
#include "screens/field_data.h"
#include "task/task_tables.h"

namespace screens {

// Kinds: the indices of the descriptor table, as the system numbers them.
inline constexpr short KIND_TEXT = 0, KIND_BUTTON = 1, KIND_STATIC = 2, KIND_RADIO = 3, KIND_DATE = 4,
                       KIND_NUMERIC = 5, KIND_ENTRY = 6, KIND_MLE = 7, KIND_HEBREW = 8, KIND_COMBO = 9,
                       KIND_LISTBOX = 10, KIND_GROUP = 11, KIND_EDIT = 12, KIND_BITMAP = 13, KIND_DATE2 = 14;
inline constexpr short kFieldKindCount = 15;
inline constexpr short kHighestStyleCode = 28;

// Hands a new window of the kind its private data, filled from `record` (`type` the out-field's type
// letter, `width` its display width); false when the data cannot be allocated.
using AttachFieldData = bool (*)(pm::HWND hwnd, const task::_WindowFields& record, char type, int width);

// The window text a kind's window is created with.
enum class InitialText {
    None,
    InFieldValue,  // the in-field's value as display text, cut to its display width (a button's label)
    StoredText,    // the out-field's stored value, cut at its storage length
};

struct StyleCode {
    short code = -1;  // -1 ends a kind's list
    pm::ULONG bits = 0;
};

struct FieldKind {
    const char* className;     // szTypeClass: "TEXT WINDOW", or the platform's WC_BUTTON ...
    const char* name;          // in the trace
    StyleCode styles[5];       // the style codes that choose this kind, with their window style bits
    pm::PFNWP windowProc;      // the procedure of our own class; null for a platform class
    AttachFieldData attach;    // null: not built yet, the field shows read-only (a radio group's
                               // buttons are attached as one group at their creation)
    bool styled;               // created with FieldStyle (else style 0)
    bool rightToLeftStyle;     // the style then adjusted by RightFieldStyle with the kind
    bool closesRadioGroup;     // the first window of this kind after a radio group gets WS_GROUP
    InitialText text;          // the window text at creation
    bool showValueAtCreation;  // AM_SHOW_VALUE follows AM_CREATE_FIELDS
};

// The row of a kind; the static text's row for a kind outside the table.
const FieldKind& fieldKind(short kind);

// The kind (index into the table) of a record's style code; *resolvedStyle receives the code used.
short FieldClass(char type, char subtype, short style, short* resolvedStyle = nullptr);
// The style bits of the resolved code with WS_VISIBLE.
pm::ULONG FieldStyle(char type, char subtype, short style);

// Field ('F') or title ('T') part of record `record`'s rectangle, in cells; false when the title
// place names no side (then nothing is set).
bool CalcTitFldCoord(std::uint16_t record, task::_ZepPoint* pos, task::_ZepPoint* size, char part);

// The buttons of a radio group record over `choices` elements with labels `labelLength` wide.
struct RadioLayout {
    int buttons = 0;
    float x = 0, y = 0;           // the first button
    float width = 0, height = 0;  // every button
    float dx = 0, dy = 0;         // from one button to the next
    int labelLength = 0;
};
RadioLayout radioGroupLayout(const task::_WindowFields& record, int choices, int labelLength);
// The rectangle a combo box record is created with: one lower than 2 cells grows to 5 cells,
// 3.8 cells lower, so that its list has room.
void comboCreationRect(task::_ZepPoint* pos, task::_ZepPoint* size);

// Registers the class of every built kind and the read-only class; false when one failed.
bool registerFieldClasses(pm::HAB hab);

// The creation of a screen's field windows, record after record.
struct FieldCreation {
    pm::HWND line;           // the line window: parent and owner of the fields
    pm::HPS hps;             // its presentation space, whose font turns cells into pixels
    bool groupOpen = false;  // a radio group waits for the window that closes it
};
// Creates the window (a radio group's: windows) of record `record` and fills `entry` with it.
void createFieldWindow(FieldCreation& creation, _WNDCTL& entry, std::uint16_t record);

}  // namespace screens
