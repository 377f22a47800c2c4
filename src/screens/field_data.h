// The records the desktop, the line window and the field windows share: the per-field and
// per-screen focus records a line window keeps in its window words, and the private data of the
// text, right-to-left, numeric and date field windows.
#pragma once

#include <cstdint>
#include <vector>

#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"
#include "task/field_storage.h"

namespace screens {

// One per window-field record of a screen (window word 0 of a line window).
struct _WNDCTL {
    pm::HWND hwndFieldWnd;
    std::uint16_t sID = 0;
    std::int16_t sSubScreen = 0;
    std::uint16_t sType = 0;
    std::uint16_t sIsVisual = 0;
    std::uint16_t sIsInputAble = 0;
    std::uint16_t sVirIndex = 0;
};

// One per screen (window word 4 of a line window).
struct _WNDFOCUSCTL {
    std::uint16_t sPrivate = 0;            // the screen's window number
    std::int16_t sPendingFieldId = -2;     // asked the desktop and waits; -10 the whole screen
    std::int16_t sCurrentFieldActive = 0;  // -1 the screen holds the keyboard, -2 withdrawn
    std::int16_t sLastFieldActive = -2;
    std::uint16_t sFieldsInWin = 0;
};

inline constexpr int kStringCells = static_cast<int>(task::kLongestFieldDisplay);

// Text, right-to-left and numeric fields. String is in display order: index 0 is the leftmost cell.
struct _ZepHebrStrData {
    std::int32_t Atr[2] = {0, 0};  // foreground, background colour index
    std::int16_t Size = 0;
    char String[kStringCells + 1] = {};
    std::int16_t CursorPos[2] = {0, 2};
    std::uint16_t Style = 0;  // the field's type letter
    std::uint16_t sFieldID = 0;
    std::int16_t RightChar = 0;
    std::int16_t LeftChar = 0;
    std::int16_t kltIndex = 0;
    std::int16_t CursorWidth = 0;
    std::int16_t CursorHeight = 0;
    std::uint16_t kltInsMode = 1;
    std::int16_t cleanLength = 0;
    std::int16_t blankWidth = 0;
    std::int16_t sStart = 0;
};

// Date and time fields: the visible form with its separators and the digit form the keys edit.
struct _ZepDateTimeDataStructure {
    std::int32_t Atr[2] = {0, 0};
    std::int16_t Size = 0;
    std::int16_t SizeInv = 0;
    char String[13] = {};
    char StringInv[13] = {};
    std::int16_t CursorPos[2] = {0, 2};
    std::uint16_t Style = 0;
    std::uint16_t sFieldID = 0;
    std::int16_t RightChar = 0, RightCharInv = 0;
    std::int16_t LeftChar = 0, LeftCharInv = 0;
    std::int16_t kltIndex = 0, kltIndexInv = 0;
    std::int16_t CursorWidth = 0, CursorHeight = 0;
    std::uint16_t kltInsMode = 1;
    std::int16_t cleanLength = 0;
    std::int16_t blankWidth = 0;
    std::int16_t sStart = 0;
    std::int16_t sExtra = 0;
};

// Field kinds whose windows are not built yet keep what they need to show their value.
struct _ZepReadOnlyData {
    std::uint16_t sFieldID = 0;
    std::int32_t Atr[2] = {0, 0};
    short kind = 0;
};

}  // namespace screens

namespace screens {

// Radio groups (one record shared by every button of the group), combo boxes and list boxes.
struct _ZepRadioButtonData {
    std::int32_t Atr[2] = {0, 0};
    std::int16_t Size = 0;   // display width of the out-field
    std::int16_t Style = 0;  // the record's style code
    std::uint16_t sFieldID = 0;
    std::uint16_t sVectorID = 0;  // the vector whose elements are the choices
    std::int16_t sWhich = -1;
    std::int16_t sNumOfDrawn = 0;
    std::uint16_t Button1DownFlag = 0;
    std::vector<pm::HWND> RadHand;  // radio: the buttons in order; combo box: its children
    pm::HWND hwnd;                  // radio: the button pressed; combo, list: the child clicked (0 itself)
    pm::MPARAM mp1, mp2;            // the click to replay
    bool clickRecorded = false;     // a click waits for the focus grant that replays it
    // Combo box: the procedures its children had before subclassing, in RadHand's order.
    std::vector<pm::PFNWP> ChildProc;
};

// Push buttons, check boxes, static texts and group boxes.
struct _ZepButClassData {
    std::int32_t Atr[2] = {0, 0};
    std::uint16_t sFieldID = 0;
    std::uint16_t sButtonStatus = 0;  // 1: counts as pressed at the next store
    std::uint16_t Button1DownFlag = 0;
};

// Entry fields and multi-line fields.
struct _ZepSubClassData {
    std::int32_t Atr[2] = {0, 0};
    std::int16_t Size = 0;
    char String[kStringCells + 1] = {};
    std::uint16_t Style = 0;  // the field's type letter
    std::uint16_t sFieldID = 0;
    std::int32_t anchor = 0, cursor = 0;
    pm::MPARAM mp1, mp2;  // the click recorded while the window had no focus
};

// Bitmap fields: the value names the picture file.
struct _BitMapField {
    _BitMapField() = default;
    _BitMapField(const _BitMapField&) = delete;
    _BitMapField& operator=(const _BitMapField&) = delete;
    ~_BitMapField();  // the loaded picture goes with the record
    char String[kStringCells] = {};
    char OldString[kStringCells] = {};
    std::uint16_t sFieldID = 0;
    pm::HDC hdcMem = 0;
    pm::HPS hpsMem = 0;
    pm::HBITMAP hbmMem = 0;
};

}  // namespace screens
