// Pictures from bitmap files (the "BM" and "BA" forms, short and long information headers, 1, 4, 8
// and 24 bits per pixel) loaded into a memory presentation space and painted stretched into a
// rectangle; the desktop's background pattern from bitmap resource 99. A bitmap file is outside
// input: every size, offset and colour count is checked against the file before use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"

namespace screens {

inline constexpr short BMP_LOADED = 0, BMP_CANNOT_OPEN = 1, BMP_NOT_A_BITMAP = 2, BMP_NO_HANDLES = 3;
// The largest file read; the original read at most 65535 bytes, pictures of today are larger.
inline constexpr std::size_t kMaxBitmapFile = 16u << 20;

// Loads the file (blanks around the name ignored) into a new memory device context, presentation
// space and bitmap, releasing the ones passed first. 0 loaded; 1 the file cannot be opened; 2 not
// a bitmap (another type, or a header that lies about sizes, offsets or colours: the handles
// passed are then kept); 3 the handles cannot be created. `wait` shows the wait pointer meanwhile.
short LoadBitmapFile(const char* name, pm::HAB hab, pm::HDC* dc, pm::HPS* ps, pm::HBITMAP* bitmap, bool wait);
// The same from the bytes of a file already read.
short loadBitmapBytes(const std::uint8_t* data, std::size_t size, pm::HAB hab, pm::HDC* dc, pm::HPS* ps,
                      pm::HBITMAP* bitmap);
// Releases what exists of the three (each may be null) and sets each to 0.
void RemoveBitmapFromMem(pm::HDC* dc, pm::HPS* ps, pm::HBITMAP* bitmap);
// Removes leading and trailing blanks in place.
void RemoveWhiteSpace(char* text);

// Copies the loaded bitmap stretched over `rect` of `target` (rows and columns dropped or
// repeated); the warning alarm when the copy fails. Nothing without a bitmap.
void paintStretched(pm::HPS target, pm::HPS memory, pm::HBITMAP bitmap, const pm::RECTL& rect);
// Looks `name` up along FPATH (not found: VARN followed by "NOBMP.BMP"), loads it when `load` is
// set, and paints it stretched over `rect`.
void PaintBitmap(const char* name, pm::HPS target, pm::HPS* memory, pm::HDC* dc, const pm::RECTL& rect,
                 pm::HBITMAP* bitmap, bool load);
// Fills the rectangle between the corners with bitmap resource `number` scaled to 8 x 8 as a pattern.
void DisplayBitMap1(const pm::POINTL& lowerLeft, const pm::POINTL& upperRight, pm::HPS hps, unsigned number);

}  // namespace screens
