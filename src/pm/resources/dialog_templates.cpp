// Dialog templates 71 (open a file), 72 (save a file), 200 (choose the printer) and 4000 (the
// password dialog), in dialog units.
#include <array>

#include "pm/controls/button.h"
#include "pm/controls/controls.h"
#include "pm/controls/entry_field.h"
#include "pm/controls/frame.h"
#include "pm/controls/list_box.h"
#include "pm/controls/static_text.h"
#include "pm/core/window.h"
#include "pm/gpi/gpi_types.h"
#include "pm/resources/resources.h"

namespace pm {

namespace {

constexpr ULONG kVisible = WS_VISIBLE;
// DT_MNEMONIC makes the character after a '~' the control's shortcut key. The centred style lacks
// it, so a caption that needs a shortcut has to use this one.
constexpr ULONG kLabel = kVisible | SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC;
constexpr ULONG kCentredLabel = kVisible | SS_TEXT | DT_CENTER | DT_VCENTER;
// Entry fields, lists and buttons carry WS_TABSTOP and the two label styles do not, so the Tab key
// moves only between controls that take input.
constexpr ULONG kEntry = kVisible | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL;
// An entry field's rectangle is its text; its margin is drawn outside it, as the platform does. 9
// units of text and the margin make a box of about 12 units, centred on the 10-unit label beside it
// when it starts one unit above the label's bottom.
constexpr SHORT kEntryHeight = 9;
constexpr ULONG kList = kVisible | WS_TABSTOP;
constexpr ULONG kPush = kVisible | WS_TABSTOP | BS_PUSHBUTTON;
constexpr ULONG kFrame = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;

// Positions count upwards from the bottom left corner: the buttons sit at 6 and the heading at 144
// of 158. The two lists span 8 to 108 and 120 to 220, leaving 8 units at each side of the 228.
// Texts with id 0xffff are fixed; the empty one with id 10 has an id of its own so that it can be
// filled in later.
const DialogTemplate kOpenFile{
    71,
    "Open File",
    kFrame,
    228,
    158,
    {
        {WC_STATIC, "Open File", kCentredLabel, 4, 144, 220, 10, 0xffff},
        {WC_STATIC, "Use the mouse to choose a file name.", kLabel, 8, 132, 212, 10, 0xffff},
        {WC_STATIC, "Current Directory:", kLabel, 8, 120, 76, 10, 0xffff},
        {WC_STATIC, "", kLabel, 86, 120, 136, 10, 10},
        {WC_STATIC, "~Filename:", kLabel, 8, 106, 48, 10, 0xffff},
        {WC_ENTRYFIELD, "", kEntry | WS_GROUP, 60, 106, 160, kEntryHeight, 11},
        {WC_STATIC, "Directories", kCentredLabel, 8, 92, 100, 10, 0xffff},
        {WC_STATIC, "Files", kCentredLabel, 120, 92, 100, 10, 0xffff},
        {WC_LISTBOX, "", kList | WS_GROUP, 8, 28, 100, 62, 12},
        {WC_LISTBOX, "", kList | WS_GROUP, 120, 28, 100, 62, 13},
        {WC_BUTTON, "~Open", kPush | WS_GROUP | BS_DEFAULT, 40, 6, 60, 14, 1},
        {WC_BUTTON, "Esc=Cancel", kPush, 128, 6, 60, 14, 2},
    }};

// Ids 10, 11, 12, 1 and 2 stand for the same controls as in template 71, but there is no file list
// and so no 13. The one list takes the full width, 8 to 232 of 240.
const DialogTemplate kSaveFile{
    72,
    "Save File",
    kFrame,
    240,
    170,
    {
        {WC_STATIC, "Save File", kCentredLabel, 4, 156, 232, 10, 0xffff},
        {WC_STATIC, "Use mouse to choose Directory", kLabel, 8, 144, 224, 10, 0xffff},
        {WC_STATIC, "Current Directory", kLabel, 8, 132, 76, 10, 0xffff},
        {WC_STATIC, "", kLabel, 86, 132, 148, 10, 10},
        {WC_STATIC, "~Filename:", kLabel, 8, 118, 48, 10, 0xffff},
        {WC_ENTRYFIELD, "", kEntry | WS_GROUP, 60, 118, 172, kEntryHeight, 11},
        {WC_STATIC, "Directories", kCentredLabel, 8, 104, 224, 10, 0xffff},
        {WC_LISTBOX, "", kList | WS_GROUP, 8, 28, 224, 74, 12},
        {WC_BUTTON, "OK", kPush | WS_GROUP | BS_DEFAULT, 46, 6, 60, 14, 1},
        {WC_BUTTON, "Esc=Cancel", kPush, 134, 6, 60, 14, 2},
    }};

// The list ends at 28 + 66 = 94, two units below its label at 96. The buttons have ids 258 and 290
// here, not the 1 and 2 of the file dialogs.
const DialogTemplate kPrinters{200,
                               "PRINTERS MENU",
                               kFrame,
                               160,
                               112,
                               {
                                   {WC_STATIC, "~Print to:", kLabel, 8, 96, 144, 10, 0xffff},
                                   {WC_LISTBOX, "", kList | WS_GROUP, 8, 28, 144, 66, 259},
                                   {WC_BUTTON, "OK", kPush | WS_GROUP | BS_DEFAULT, 16, 6, 56, 14, 258},
                                   {WC_BUTTON, "EXIT", kPush, 88, 6, 56, 14, 290},
                               }};

// Both entry fields have ES_UNREADABLE, which hides what is typed. The buttons, 36 to 92 and 108
// to 164, leave 36 units free at each side of the 200.
const DialogTemplate kPassword{
    4000,
    "PASSWORD",
    kFrame,
    200,
    80,
    {
        {WC_STATIC, "~User Password:", kLabel, 8, 58, 82, 10, 0xffff},
        {WC_ENTRYFIELD, "", kEntry | WS_GROUP | ES_UNREADABLE, 94, 58, 96, kEntryHeight, 4020},
        {WC_STATIC, "~General Password:", kLabel, 8, 40, 82, 10, 0xffff},
        {WC_ENTRYFIELD, "", kEntry | WS_GROUP | ES_UNREADABLE, 94, 40, 96, kEntryHeight, 4040},
        {WC_BUTTON, "ACCEPT", kPush | WS_GROUP | BS_DEFAULT, 36, 8, 56, 14, 4110},
        {WC_BUTTON, "CANCEL", kPush, 108, 8, 56, 14, 4120},
    }};

// The size must equal the number of entries: with too few, the rest would be null pointers, which
// findDialogTemplate() dereferences.
const std::array<const DialogTemplate*, 4> kDialogs{&kOpenFile, &kSaveFile, &kPrinters, &kPassword};

}  // namespace

const DialogTemplate* findDialogTemplate(ULONG hmod, ULONG id) {
    // Only module handle 0 is served. The pointer returned refers to a constant of static
    // lifetime, so it stays valid and is not the caller's to free.
    if (hmod != 0) return nullptr;
    for (const DialogTemplate* t : kDialogs)
        if (t->id == id) return t;
    return nullptr;
}

}  // namespace pm
