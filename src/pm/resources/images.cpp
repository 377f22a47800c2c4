// The icons (3: the desktop's, 80: the welcome window's) as character pictures, and bitmap 99,
// the 8 × 8 pattern the desktop paints its background with.
#include <array>
#include <string_view>
#include <vector>

#include "pm/controls/control_paint.h"
#include "pm/controls/frame.h"
#include "pm/controls/static_text.h"
#include "pm/dialogs/dialog.h"
#include "pm/gpi/bitmap.h"
#include "pm/resources/resources.h"

namespace pm {

namespace {

// Resource pointers live above the system pointers' numbers.
constexpr HPOINTER kResourcePointerBase = 0x00100000u;

// Each row must have 16 characters, because the painter indexes all 16 columns without looking at
// the length.
struct Icon {
    ULONG id;
    std::array<std::string_view, 16> rows;  // top row first; '.' is transparent
};

const std::array kIcons{
    Icon{3,
         {"................", ".kkkkkkkkkkkkkk.", ".kbbbbbbbbbbbbk.", ".kbwwbbbbbbbbbk.", ".kkkkkkkkkkkkkk.",
          ".kwwwwwwwwwwwwk.", ".kwkkkkkkwwwwwk.", ".kwwwwwwwwwwwwk.", ".kwkkkkwwkkkkwk.", ".kwwwwwwwwwwwwk.",
          ".kwkkkkkkkkwwwk.", ".kwwwwwwwwwwwwk.", ".kwkkkwwkkkkkwk.", ".kwwwwwwwwwwwwk.", ".kkkkkkkkkkkkkk.",
          "................"}},
    Icon{80,
         {"................", ".bbbbbbbbbbbbbb.", ".bwwwwwwwwwwwwb.", ".bwyyyyyyyyyywb.", ".bwwwwwwwwyywwb.",
          ".bwwwwwwwyywwwb.", ".bwwwwwwyywwwwb.", ".bwwwwwyywwwwwb.", ".bwwwwyywwwwwwb.", ".bwwwyywwwwwwwb.",
          ".bwwyywwwwwwwwb.", ".bwyyyyyyyyyywb.", ".bwwwwwwwwwwwwb.", ".bwwwwwwwwwwwwb.", ".bbbbbbbbbbbbbb.",
          "................"}},
};

// The '.' of a transparent cell does not get this far, since the painter skips it; a letter not
// listed here is painted in the background colour.
LONG colorOf(char c) {
    switch (c) {
        case 'k':
            return CLR_BLACK;
        case 'w':
            return CLR_WHITE;
        case 'b':
            return CLR_DARKBLUE;
        case 'y':
            return CLR_YELLOW;
        case 'r':
            return CLR_RED;
        case 'g':
            return CLR_DARKGRAY;
        default:
            return CLR_BACKGROUND;
    }
}

const Icon* iconOf(HPOINTER hptr) {
    // A handle is the base plus the icon's id, so icon 80 is 0x00100050. Anything up to the base
    // itself is no resource icon and must not reach the subtraction below.
    if (hptr <= kResourcePointerBase) return nullptr;
    for (const Icon& icon : kIcons)
        if (icon.id == hptr - kResourcePointerBase) return &icon;
    return nullptr;
}

void paintResourceIcon(ULONG hps, const RECTL& rect, HPOINTER hptr) {
    const Icon* icon = iconOf(hptr);
    // An unknown handle leaves a visible outline in place of the picture.
    if (!icon) {
        outlineRect(hps, rect, kShadowColor);
        return;
    }
    const LONG w = rect.xRight - rect.xLeft, h = rect.yTop - rect.yBottom;
    for (LONG row = 0; row < 16; ++row) {
        // Neighbouring cells work out their common edge with the same formula, so scaling leaves
        // neither gaps nor overlaps. At a height of 20 the edges lie 0, 1, 2, 3 and 5 below the
        // top, which makes the fourth row two units high. y grows upwards, so the rows are taken
        // off yTop.
        const LONG y1 = rect.yTop - row * h / 16, y0 = rect.yTop - (row + 1) * h / 16;
        for (LONG col = 0; col < 16; ++col) {
            const char c = icon->rows[row][col];
            if (c == '.') continue;
            fillRect(hps, {rect.xLeft + col * w / 16, y0, rect.xLeft + (col + 1) * w / 16, y1}, colorOf(c));
        }
    }
}

// Bitmap 99: a fine two-tone weave in the desktop's grey.
constexpr std::array<std::string_view, 8> kDesktopPattern{
    "gwggggwg", "wgggggww", "ggggggwg", "ggwggggg", "gwgwgggg", "ggwggggg", "gggggwgg", "ggggwgwg",
};

}  // namespace

// Nothing is allocated: the handle is just a number that iconOf() turns back into the icon. An
// unknown id or another module gives 0.
HPOINTER WinLoadPointer(HWND /*hwndDesktop*/, ULONG hmod, ULONG idres) {
    if (hmod != 0) return 0;
    for (const Icon& icon : kIcons)
        if (icon.id == idres) return kResourcePointerBase + idres;
    return 0;
}

BOOL WinDestroyPointer(HPOINTER hptr) {
    // There is nothing to free, so the result only tells whether the handle names one of these
    // icons, and the handle keeps working afterwards.
    return iconOf(hptr) ? TRUE : FALSE;
}

HBITMAP GpiLoadBitmap(HPS hps, ULONG hmod, ULONG id, LONG cx, LONG cy) {
    if (hmod != 0 || id != 99) return 0;
    // The size asked for counts only when both sides are positive; 16 by 0 gives the plain 8 by 8
    // pattern.
    const LONG w = cx > 0 && cy > 0 ? cx : 8, h = cx > 0 && cy > 0 ? cy : 8;
    BITMAPINFOHEADER2 header;
    header.cx = static_cast<ULONG>(w);
    header.cy = static_cast<ULONG>(h);
    header.cBitCount = 24;
    const std::size_t rowBytes = bitmapRowBytes(header);
    std::vector<BYTE> bits(rowBytes * static_cast<std::size_t>(h), 0);
    // The pattern is stretched over the whole bitmap, not repeated. With h = 16, y = 0 takes
    // pattern row 15 * 8 / 16 = 7, the bottom one, and y = 15 takes row 0.
    for (LONG y = 0; y < h; ++y) {
        // Rows are stored bottom-up; the pattern's first row is its top.
        const std::string_view row = kDesktopPattern[static_cast<std::size_t>((h - 1 - y) * 8 / h)];
        for (LONG x = 0; x < w; ++x) {
            const BYTE v = row[static_cast<std::size_t>(x * 8 / w)] == 'w' ? 0xe0 : 0xc0;
            BYTE* px = bits.data() + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 3;
            // Three equal bytes make a grey, so the order of the colour channels does not matter.
            px[0] = px[1] = px[2] = v;
        }
    }
    BITMAPINFO2 info;
    info.hdr = header;
    return GpiCreateBitmap(hps, &header, CBM_INIT, bits.data(), bits.size(), &info);
}

// paintResourceIcon() is local to this file, so this registration is the only way for other code
// to reach it; it has to run before the first resource icon is drawn.
void installResources() {
    setDialogTemplateSource(findDialogTemplate);
    setIconPainter(paintResourceIcon);
    setFrameResourceLoaders(WinLoadMenu, WinLoadPointer);
}

}  // namespace pm
