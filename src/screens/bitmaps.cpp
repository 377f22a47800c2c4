/*
 * Turns bitmap files into pictures in a memory presentation space and copies them to a target.
 * LoadBitmapFile() reads the bytes and passes them to loadBitmapBytes(), which checks the headers
 * before it gives up the picture already held. PaintBitmap() joins the path lookup, an optional
 * load and paintStretched(). The caller keeps the device context, presentation space and bitmap
 * between calls and passes them together.
 */
#include "screens/bitmaps.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pm/core/pointer.h"
#include "pm/gpi/bitmap.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/presentation_space.h"
#include "pm/os/dos_path.h"
#include "pm/resources/resources.h"
#include "task/environment.h"

namespace screens {

namespace {

// Reads four bytes, lowest first: 0x36 0x04 0 0 gives 1078. The top byte is widened before its
// shift, as a value of 0x80 or more would not fit a signed int.
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Shows the wait pointer for its lifetime, then the arrow.
class WaitPointer {
  public:
    explicit WaitPointer(bool on) : on_(on) {
        if (on_)
            pm::WinSetPointer(pm::HWND_DESKTOP,
                              pm::WinQuerySysPointer(pm::HWND_DESKTOP, pm::SPTR_WAIT, pm::FALSE));
    }
    ~WaitPointer() {
        if (on_)
            pm::WinSetPointer(pm::HWND_DESKTOP,
                              pm::WinQuerySysPointer(pm::HWND_DESKTOP, pm::SPTR_ARROW, pm::FALSE));
    }
    // Not copyable: the destructor of a copy would bring the arrow back too early.
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;

  private:
    bool on_;
};

}  // namespace

void RemoveWhiteSpace(char* text) {
    if (!text) return;
    // For "  AB " the end moves from 5 to 4 and the start to 2, so two characters move to the
    // front and the terminator lands at 2. A text of blanks only becomes empty.
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    std::size_t start = 0;
    while (start < n && text[start] == ' ') ++start;
    std::memmove(text, text + start, n - start);
    text[n - start] = '\0';
}

void RemoveBitmapFromMem(pm::HDC* dc, pm::HPS* ps, pm::HBITMAP* bitmap) {
    // The order matters: a bitmap still selected into a presentation space cannot be deleted, and
    // the space goes before the device context it is associated with. The handles are zeroed last,
    // so a second call does nothing.
    if (ps && *ps) pm::GpiSetBitmap(*ps, 0);
    if (bitmap && *bitmap) pm::GpiDeleteBitmap(*bitmap);
    if (ps && *ps) pm::GpiDestroyPS(*ps);
    if (dc && *dc) pm::DevCloseDC(*dc);
    if (bitmap) *bitmap = 0;
    if (ps) *ps = 0;
    if (dc) *dc = 0;
}

short loadBitmapBytes(const std::uint8_t* data, std::size_t size, pm::HAB hab, pm::HDC* dc, pm::HPS* ps,
                      pm::HBITMAP* bitmap) {
    if (!data || size < 2) return BMP_NOT_A_BITMAP;
    std::size_t fileHeader;
    if (data[0] == 'B' && data[1] == 'M')
        fileHeader = 0;
    else if (data[0] == 'B' && data[1] == 'A')
        fileHeader = 14;  // a bitmap array: its first bitmap's file header follows the array header
    else
        return BMP_NOT_A_BITMAP;
    if (size < fileHeader + 14) return BMP_NOT_A_BITMAP;
    // The pixel offset counts from the start of the data, for an array too. With "BM" it is read
    // at byte 10 and the information header at 14; with "BA" at 24 and 28.
    const std::uint32_t offBits = le32(data + fileHeader + 10);
    pm::BITMAPINFO2 info;
    if (!pm::readBitmapInfo(data, size, fileHeader + 14, info, nullptr)) return BMP_NOT_A_BITMAP;
    const std::size_t rows = info.hdr.cy, rowBytes = pm::bitmapRowBytes(info.hdr);
    // Subtracting and dividing cannot overflow as rows * rowBytes could. With 50 rows of 100 bytes
    // at offset 1078, a size of 6078 leaves room for 50 rows and passes, while 6077 leaves 49 and
    // is refused.
    if (offBits > size || (size - offBits) / rowBytes < rows) return BMP_NOT_A_BITMAP;

    // The old picture is released only here, after the checks, so the refusals above leave it
    // usable.
    RemoveBitmapFromMem(dc, ps, bitmap);
    *dc = pm::DevOpenDC(hab, pm::OD_MEMORY, "*", 0, nullptr, 0);
    const pm::SIZEL page{static_cast<pm::LONG>(info.hdr.cx), static_cast<pm::LONG>(info.hdr.cy)};
    *ps = *dc ? pm::GpiCreatePS(hab, *dc, &page, pm::PU_PELS | pm::GPIT_MICRO | pm::GPIA_ASSOC) : 0;
    *bitmap = *ps ? pm::GpiCreateBitmap(*ps, &info.hdr, 0, nullptr, 0, nullptr) : 0;
    // Each creation above is skipped once an earlier one has failed, so this test catches a
    // failure at any step and releases what was made.
    if (!*dc || !*ps || !*bitmap) {
        RemoveBitmapFromMem(dc, ps, bitmap);
        return BMP_NO_HANDLES;
    }
    // The bits go into whichever bitmap is selected, so the selection comes first.
    pm::GpiSetBitmap(*ps, *bitmap);
    pm::GpiSetBitmapBits(*ps, 0, static_cast<pm::LONG>(rows), data + offBits, size - offBits, &info);
    return BMP_LOADED;
}

short LoadBitmapFile(const char* name, pm::HAB hab, pm::HDC* dc, pm::HPS* ps, pm::HBITMAP* bitmap,
                     bool wait) {
    const WaitPointer pointer(wait);
    std::string trimmed = name ? name : "";
    RemoveWhiteSpace(trimmed.data());
    // The terminator may have moved forward while the string kept its old length: "AB  " still
    // counts 4 characters until it is cut to 2.
    trimmed.resize(std::strlen(trimmed.c_str()));
    const auto path = pm::resolveForReading(trimmed);
    if (!path) return BMP_CANNOT_OPEN;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return BMP_CANNOT_OPEN;
    std::vector<std::uint8_t> bytes;
    char chunk[8192];
    // The last, short read fails but leaves gcount() above 0, so its bytes are still added. A file
    // of 10000 bytes comes as 8192 and then 1808.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        // Testing after each chunk keeps a huge file from being read whole.
        if (bytes.size() > kMaxBitmapFile) return BMP_NOT_A_BITMAP;
    }
    return loadBitmapBytes(bytes.data(), bytes.size(), hab, dc, ps, bitmap);
}

void paintStretched(pm::HPS target, pm::HPS memory, pm::HBITMAP bitmap, const pm::RECTL& rect) {
    if (!bitmap || !memory) return;
    pm::BITMAPINFOHEADER2 header;
    bool ok = pm::GpiSetBackMix(target, pm::BM_OVERPAINT) && pm::GpiQueryBitmapParameters(bitmap, &header);
    if (ok) {
        // The first two points are the target's corners, the last two the whole source bitmap;
        // their different sizes make the copy stretch.
        const pm::POINTL points[4] = {{rect.xLeft, rect.yBottom},
                                      {rect.xRight, rect.yTop},
                                      {0, 0},
                                      {static_cast<pm::LONG>(header.cx), static_cast<pm::LONG>(header.cy)}};
        ok = pm::GpiBitBlt(target, memory, 4, points, pm::ROP_SRCCOPY, pm::BBO_IGNORE) != pm::GPI_ERROR;
    }
    if (!ok) pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
}

void PaintBitmap(const char* name, pm::HPS target, pm::HPS* memory, pm::HDC* dc, const pm::RECTL& rect,
                 pm::HBITMAP* bitmap, bool load) {
    std::string file = name ? name : "";
    if (task::FIndPath(file, file.size()) != 0) file = task::Zepenviron.Varn + "NOBMP.BMP";
    if (load) LoadBitmapFile(file.c_str(), 0, dc, memory, bitmap, true);
    // What counts is the handle, not the result of the load: a file that cannot be opened leaves
    // the earlier picture, which is then painted.
    if (!*bitmap) return;
    const WaitPointer pointer(true);
    paintStretched(target, *memory, *bitmap, rect);
}

void DisplayBitMap1(const pm::POINTL& lowerLeft, const pm::POINTL& upperRight, pm::HPS hps, unsigned number) {
    constexpr pm::LONG kPatternId = 88;
    const pm::HBITMAP pattern = pm::GpiLoadBitmap(hps, 0, number, 8, 8);
    if (!pattern) return;
    // The bitmap needs a local identifier in this presentation space before it can serve as a
    // pattern set.
    pm::GpiSetBitmapId(hps, pattern, kPatternId);
    pm::GpiSetPatternSet(hps, kPatternId);
    const pm::POINTL points[3] = {lowerLeft, upperRight, {0, 0}};
    pm::GpiBitBlt(hps, 0, 3, points, pm::ROP_PATCOPY, pm::BBO_IGNORE);
    // Undone in reverse order: the pattern set must be out of use before its identifier is
    // deleted, and the identifier gone before the bitmap is.
    pm::GpiSetPatternSet(hps, pm::LCID_DEFAULT);
    pm::GpiDeleteSetId(hps, kPatternId);
    pm::GpiDeleteBitmap(pattern);
}

}  // namespace screens
