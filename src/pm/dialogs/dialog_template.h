// Dialog templates kept as C++ tables: the dialog's title, frame flags and size, and one row per
// item. Sizes and positions are dialog units (a quarter of the average character width across,
// an eighth of the line height up) measured from the bottom-left of the area below the title.
#pragma once

#include <vector>

#include "pm/core/types.h"

namespace pm {

struct DialogItemTemplate {
    PCSZ windowClass = nullptr;  // WC_BUTTON, WC_STATIC, WC_ENTRYFIELD … or a registered class
    PCSZ text = "";
    ULONG style = 0;  // WS_VISIBLE, WS_TABSTOP, WS_GROUP and the class's own bits
    SHORT x = 0, y = 0, cx = 0, cy = 0;
    USHORT id = 0;
};

struct DialogTemplate {
    USHORT id = 0;
    PCSZ title = "";
    ULONG frameFlags = 0;  // FCF_TITLEBAR, FCF_SYSMENU, FCF_DLGBORDER …
    SHORT cx = 0, cy = 0;  // the area inside the border, below the title
    std::vector<DialogItemTemplate> items;
};

// Dialog units to pixels, in the font the controls draw with.
LONG dialogUnitsToPixelsX(LONG units);
LONG dialogUnitsToPixelsY(LONG units);

}  // namespace pm
