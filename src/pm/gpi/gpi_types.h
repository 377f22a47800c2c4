#pragma once
// Handles, records and constants of the graphics layer, by the platform's names. Numbers the
// applications store (colour indices, mixes, raster operations, text-drawing flags) keep the
// platform's values.

#include "pm/core/types.h"

#include <vector>

namespace pm {

using HPS = ULONG;
using HDC = ULONG;
using HBITMAP = ULONG;
using COLOR = LONG;

inline constexpr LONG GPI_ERROR = 0;
inline constexpr LONG GPI_OK = 1;
inline constexpr LONG GPI_ALTERROR = -1;
inline constexpr HBITMAP HBM_ERROR = 0xFFFFFFFFu;

struct SIZEL {
    LONG cx = 0;
    LONG cy = 0;
};

// Colour indices of the default colour table.
inline constexpr LONG CLR_FALSE = -5;
inline constexpr LONG CLR_TRUE = -4;
inline constexpr LONG CLR_DEFAULT = -3;
inline constexpr LONG CLR_WHITE = -2;
inline constexpr LONG CLR_BLACK = -1;
inline constexpr LONG CLR_BACKGROUND = 0;
inline constexpr LONG CLR_BLUE = 1;
inline constexpr LONG CLR_RED = 2;
inline constexpr LONG CLR_PINK = 3;
inline constexpr LONG CLR_GREEN = 4;
inline constexpr LONG CLR_CYAN = 5;
inline constexpr LONG CLR_YELLOW = 6;
inline constexpr LONG CLR_NEUTRAL = 7;
inline constexpr LONG CLR_DARKGRAY = 8;
inline constexpr LONG CLR_DARKBLUE = 9;
inline constexpr LONG CLR_DARKRED = 10;
inline constexpr LONG CLR_DARKPINK = 11;
inline constexpr LONG CLR_DARKGREEN = 12;
inline constexpr LONG CLR_DARKCYAN = 13;
inline constexpr LONG CLR_BROWN = 14;
inline constexpr LONG CLR_PALEGRAY = 15;

// Foreground mixes.
inline constexpr LONG FM_DEFAULT = 0;
inline constexpr LONG FM_OR = 1;
inline constexpr LONG FM_OVERPAINT = 2;
inline constexpr LONG FM_XOR = 4;
inline constexpr LONG FM_LEAVEALONE = 5;
inline constexpr LONG FM_AND = 6;
inline constexpr LONG FM_INVERT = 12;
// Background mixes (text cells, patterns).
inline constexpr LONG BM_DEFAULT = 0;
inline constexpr LONG BM_OR = 1;
inline constexpr LONG BM_OVERPAINT = 2;
inline constexpr LONG BM_XOR = 4;
inline constexpr LONG BM_LEAVEALONE = 5;

// Raster operations: bit (P·4 + S·2 + D) of the code is the result for pattern P, source S and
// destination D.
inline constexpr LONG ROP_SRCCOPY = 0xCC;
inline constexpr LONG ROP_SRCPAINT = 0xEE;
inline constexpr LONG ROP_SRCAND = 0x88;
inline constexpr LONG ROP_SRCINVERT = 0x66;
inline constexpr LONG ROP_NOTSRCCOPY = 0x33;
inline constexpr LONG ROP_PATCOPY = 0xF0;
inline constexpr LONG ROP_PATINVERT = 0x5A;
inline constexpr LONG ROP_DSTINVERT = 0x55;
inline constexpr LONG ROP_ZERO = 0x00;
inline constexpr LONG ROP_ONE = 0xFF;

// Stretching modes of the bit-block transfers (eliminated rows and columns are always dropped).
inline constexpr ULONG BBO_OR = 0;
inline constexpr ULONG BBO_AND = 1;
inline constexpr ULONG BBO_IGNORE = 2;

// Character-string options.
inline constexpr ULONG CHS_OPAQUE = 0x0001;
inline constexpr ULONG CHS_VECTOR = 0x0002;
inline constexpr ULONG CHS_LEAVEPOS = 0x0008;
inline constexpr ULONG CHS_CLIP = 0x0010;

// Text box points.
inline constexpr LONG TXTBOX_TOPLEFT = 0;
inline constexpr LONG TXTBOX_BOTTOMLEFT = 1;
inline constexpr LONG TXTBOX_TOPRIGHT = 2;
inline constexpr LONG TXTBOX_BOTTOMRIGHT = 3;
inline constexpr LONG TXTBOX_CONCAT = 4;
inline constexpr LONG TXTBOX_COUNT = 5;

// WinDrawText flags.
inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG DT_QUERYEXTENT = 0x0002;
inline constexpr ULONG DT_UNDERSCORE = 0x0010;
inline constexpr ULONG DT_STRIKEOUT = 0x0020;
inline constexpr ULONG DT_TEXTATTRS = 0x0040;
inline constexpr ULONG DT_EXTERNALLEADING = 0x0080;
inline constexpr ULONG DT_CENTER = 0x0100;
inline constexpr ULONG DT_RIGHT = 0x0200;
inline constexpr ULONG DT_TOP = 0x0000;
inline constexpr ULONG DT_VCENTER = 0x0400;
inline constexpr ULONG DT_BOTTOM = 0x0800;
inline constexpr ULONG DT_HALFTONE = 0x1000;
inline constexpr ULONG DT_MNEMONIC = 0x2000;
inline constexpr ULONG DT_WORDBREAK = 0x4000;
inline constexpr ULONG DT_ERASERECT = 0x8000;

// GpiBox controls.
inline constexpr LONG DRO_FILL = 1;
inline constexpr LONG DRO_OUTLINE = 2;
inline constexpr LONG DRO_OUTLINEFILL = 3;

// GpiCreatePS options (units and format are accepted; every space measures in pels).
inline constexpr ULONG PU_PELS = 0x0008;
inline constexpr ULONG GPIF_DEFAULT = 0;
inline constexpr ULONG GPIT_MICRO = 0x1000;
inline constexpr ULONG GPIA_ASSOC = 0x4000;

// DevOpenDC types.
inline constexpr LONG OD_MEMORY = 8;

// GpiCreateBitmap option: initialise the bits from the data given.
inline constexpr ULONG CBM_INIT = 0x0004;

// Local identifiers for bitmap pattern sets.
inline constexpr LONG LCID_DEFAULT = 0;

// One colour-table entry of a bitmap.
struct RGB2 {
    BYTE bBlue = 0;
    BYTE bGreen = 0;
    BYTE bRed = 0;
    BYTE fcOptions = 0;
};

// A bitmap information header, in memory (files are read field by field, readBitmapInfo).
struct BITMAPINFOHEADER2 {
    ULONG cbFix = 16;
    ULONG cx = 0;
    ULONG cy = 0;
    USHORT cPlanes = 1;
    USHORT cBitCount = 24;
    ULONG ulCompression = 0;
};

// The header with its colour table (entries used by 1-, 4- and 8-bit pixels).
struct BITMAPINFO2 {
    BITMAPINFOHEADER2 hdr;
    std::vector<RGB2> argbColor;
};

}  // namespace pm
