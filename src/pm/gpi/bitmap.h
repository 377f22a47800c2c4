#pragma once
// Memory device contexts, bitmaps, bit-block transfers and bitmap pattern sets.
//
// Transfers take their rectangles as lower-left and upper-right corners exclusive at the upper
// right (as every rectangle of the window system), so that a bitmap copied into a window's
// rectangle fills exactly that window. Stretching keeps the nearest source pixel: rows and columns
// are dropped or repeated, never blended.

#include "pm/gpi/gpi_types.h"

#include <cairo.h>

#include <cstddef>
#include <string>

namespace pm {

HDC DevOpenDC(HAB hab, LONG type, PCSZ token, LONG count, const void* data, HDC compatible);
HDC DevCloseDC(HDC hdc);  // returns 0 (no error) or the handle when it cannot be closed

// A bitmap of the header's size; with CBM_INIT its bits come from `bits` (bitsLength bytes laid
// out as `info` says). Returns 0 on failure (size out of range, bad data).
HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* header, ULONG options, const BYTE* bits,
                        std::size_t bitsLength, const BITMAPINFO2* info);
BOOL GpiDeleteBitmap(HBITMAP hbm);  // fails while the bitmap is selected into a space
// Selects a bitmap into a memory space (0 deselects); returns the one selected before, or
// HBM_ERROR.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm);
// Sets `scans` scan lines from `scanStart` (scan 0 is the bottom row) of the space's bitmap from
// pixel data of `info`'s format: rows bottom-up, each padded to 4 bytes; 1, 4 and 8 bits index the
// colour table, 24 and 32 bits are blue, green, red. Returns the number of scan lines set, or
// GPI_ALTERROR when the data are shorter than the rows or the format is not one of these.
LONG GpiSetBitmapBits(HPS hps, LONG scanStart, LONG scans, const BYTE* bits, std::size_t bitsLength,
                      const BITMAPINFO2* info);
BOOL GpiQueryBitmapParameters(HBITMAP hbm, BITMAPINFOHEADER2* header);

// Copies from the source space to the target space. points: target lower-left, target
// upper-right, source lower-left [, source upper-right: stretch when given (count 4)].
LONG GpiBitBlt(HPS target, HPS source, LONG count, const POINTL* points, LONG rop, ULONG options);
// The same from a bitmap that need not be selected anywhere; points as for GpiBitBlt with count 4.
LONG GpiWCBitBlt(HPS target, HBITMAP source, LONG count, const POINTL* points, LONG rop, ULONG options);

// Bitmap pattern sets: give a bitmap a local identifier, then make it the area pattern that
// ROP_PATCOPY tiles (aligned to the space's origin). LCID_DEFAULT is the solid pattern in the
// foreground colour.
BOOL GpiSetBitmapId(HPS hps, HBITMAP hbm, LONG lcid);
BOOL GpiSetPatternSet(HPS hps, LONG lcid);
BOOL GpiDeleteSetId(HPS hps, LONG lcid);

// Reads a bitmap information header and its colour table from file bytes at `offset`: the short
// form (cbFix 12: 16-bit width and height, 3-byte colour entries) or the long form (32-bit width
// and height, 4-byte colour entries). Every field is checked against `size`; false with the reason
// in *error when the header is cut short, its sizes are out of range or the format is unknown.
bool readBitmapInfo(const BYTE* data, std::size_t size, std::size_t offset, BITMAPINFO2& out,
                    std::string* error);
// Bytes of one scan line of pixel data in that format.
std::size_t bitmapRowBytes(const BITMAPINFOHEADER2& header);

// For the graphics layer's own modules.
bool memoryDeviceContextExists(HDC hdc);
cairo_surface_t* bitmapSurface(HBITMAP hbm);
void releaseBitmapSelection(HBITMAP hbm);

}  // namespace pm
