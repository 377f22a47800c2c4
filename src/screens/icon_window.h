// The icon windows (class "BitMap") that stand for the screens and edit windows on the desktop:
// the icon's picture is <name>.BMP; a click asks the desktop for the window's focus, and the grant
// shows the window again in place of its icon.
#pragma once

#include <cstdint>

#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"

namespace screens {

inline constexpr const char* kIconWindowClass = "BitMap";

// The record of an icon window, behind its window word 0.
struct _winbitmap {
    char Res[8] = {};          // the icon's name; the file is this name trimmed with ".BMP"
    std::int16_t sSargel = 0;  // the window the icon stands for
    std::int16_t sEditId = 0;
    std::int16_t bOpen = 0;  // 1 once the window has been opened from its icon
    pm::HPS hpsMem = 0;
    pm::HDC hdcMem = 0;
    pm::HBITMAP hbmMem = 0;
};

pm::MRESULT BitMapProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// Hands a new icon window its record for window `window` with icon `name` (8 characters).
bool attachIconRecord(pm::HWND hwnd, short window, const char name[8]);

}  // namespace screens
