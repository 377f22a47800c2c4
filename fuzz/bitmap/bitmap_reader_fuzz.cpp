// Feeds arbitrary bytes to the bitmap header reader and, when a header is accepted, to the pixel
// loader of a memory presentation space; then the same bytes as a bitmap file read through
// LoadBitmapFile. None of them may read outside the bytes given.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "pm/gpi/bitmap.h"
#include "pm/gpi/presentation_space.h"
#include "screens/bitmaps.h"

namespace {

void readHeader(const std::uint8_t* data, std::size_t size) {
    pm::BITMAPINFO2 info;
    std::string error;
    if (!pm::readBitmapInfo(data, size, 0, info, &error)) return;
    // Keep each run small; the reader's own limits are far larger.
    if (std::uint64_t{info.hdr.cx} * info.hdr.cy > (1u << 16)) return;

    const pm::HDC hdc = pm::DevOpenDC(0, pm::OD_MEMORY, "*", 0, nullptr, 0);
    const pm::SIZEL page{0, 0};
    const pm::HPS hps = pm::GpiCreatePS(0, hdc, &page, pm::PU_PELS | pm::GPIA_ASSOC);
    const pm::HBITMAP hbm = pm::GpiCreateBitmap(hps, &info.hdr, 0, nullptr, 0, nullptr);
    if (hbm) {
        pm::GpiSetBitmap(hps, hbm);
        const std::size_t bitsStart = info.hdr.cbFix + info.argbColor.size() * (info.hdr.cbFix == 12 ? 3 : 4);
        if (bitsStart <= size)
            pm::GpiSetBitmapBits(hps, 0, static_cast<pm::LONG>(info.hdr.cy), data + bitsStart,
                                 size - bitsStart, &info);
        pm::GpiSetBitmap(hps, 0);
        pm::GpiDeleteBitmap(hbm);
    }
    pm::GpiDestroyPS(hps);
    pm::DevCloseDC(hdc);
}

// The bytes as a whole file, through the file reader; pictures of more than 2^16 pixels are not
// given to it, so that each run stays small.
void readFile(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/zephon_bitmap_fuzz_" + std::to_string(getpid()) + ".bmp";
    if (size >= 26 && data[0] == 'B') {
        const std::size_t at = data[1] == 'A' ? 28 : 14;
        if (size >= at + 12) {
            const bool shortForm =
                data[at] == 12 && data[at + 1] == 0 && data[at + 2] == 0 && data[at + 3] == 0;
            const std::uint64_t cx = shortForm ? (data[at + 4] | (data[at + 5] << 8))
                                               : (data[at + 4] | (data[at + 5] << 8) | (data[at + 6] << 16));
            const std::uint64_t cy = shortForm ? (data[at + 6] | (data[at + 7] << 8))
                                               : (data[at + 8] | (data[at + 9] << 8) | (data[at + 10] << 16));
            if (cx * cy > (1u << 16) || (!shortForm && (data[at + 7] || data[at + 11]))) return;
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    pm::HDC dc = 0;
    pm::HPS ps = 0;
    pm::HBITMAP bm = 0;
    screens::LoadBitmapFile(path.c_str(), 0, &dc, &ps, &bm, false);
    screens::RemoveBitmapFromMem(&dc, &ps, &bm);
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    readHeader(data, size);
    readFile(data, size);
    return 0;
}
